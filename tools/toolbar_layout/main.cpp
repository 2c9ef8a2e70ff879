// toolbar-layout: prints where the toolbar puts each of its parts in a
// window of that size, worked out by the toolbar's own layout from the
// program's image list, for the tools that press its buttons in a running
// program.
//
//   toolbar-layout [--power] [WIDTH HEIGHT]
//
// Without a size, the window the program opens; the bar of the spectrum view,
// where it opens, or with --power of the power view (whose Trigger place is
// a button). Prints one JSON object:
//
//   {"window": [960, 640], "bar_height": 75, "font_size": 16, "section_spacing": 8,
//    "wide": true, "scale": 1, "left_width": 701.875,
//    "parts": {"handle": [0, 0, 30, 75], "spectrum": [30, 0, 100, 75], ...}}
//
// Each part is [x, y, width, height] in the window's points from its lower
// left (the program's y axis points up, the bar lies along the bottom); a
// part the bar leaves out (the spacer and Settings of a narrow bar) is not
// listed. font_size and section_spacing are the menus' for the same class.
// Exit status 0, or 2 for a wrong command line.

#include "AppDelegate.h"
#include "ui/dialogs/MenuController.h"
#include "ui/scene/toolbar/ToolbarLayout.h"

#include <charconv>
#include <cstdio>
#include <string_view>

namespace {

constexpr const char* usage = "usage: toolbar-layout [--power] [WIDTH HEIGHT]\n";
// Beyond any screen; keeps the printed figures to what a window can be.
constexpr float largestSide = 100000.0f;

bool readSide(std::string_view text, float& side)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), side);
    return error == std::errc() && end == text.data() + text.size() && side > 0.0f && side <= largestSide;
}

void printLayout(const kite::Size& window, TriggerPlace triggerPlace)
{
    const int displayClass = AppDelegate::displayClass;
    const MenuController::ClassMetrics metrics = MenuController::metricsForClass(displayClass);
    const kite::Size bar = MenuController::menuBarSizeFor(window.width, displayClass);
    const ToolbarLayout layout = layoutToolbar(bar, listedToolbarImages(), false, triggerPlace);
    std::printf("{\"window\": [%.9g, %.9g], \"bar_height\": %.9g, \"font_size\": %.9g, \"section_spacing\": %.9g,\n",
                window.width, window.height, bar.height, metrics.fontSize, metrics.sectionSpacing);
    std::printf(" \"wide\": %s, \"scale\": %.9g, \"left_width\": %.9g,\n \"parts\": {", layout.wide ? "true" : "false",
                layout.scale, layout.leftWidth);
    const char* separator = "";
    for (std::size_t i = 0; i < toolbarPartCount; ++i) {
        const auto part = static_cast<ToolbarPart>(i);
        if (!layout.has(part))
            continue;
        const kite::Rect& rect = layout.rect(part);
        std::printf("%s\"%s\": [%.9g, %.9g, %.9g, %.9g]", separator, toolbarPartName(part), rect.getMinX(),
                    rect.getMinY(), rect.size.width, rect.size.height);
        separator = ", ";
    }
    std::printf("}}\n");
}

} // namespace

int main(int argc, char** argv)
{
    kite::Size window(AppDelegate::designWidth, AppDelegate::designHeight);
    // The spectrum view's Trigger place is empty.
    TriggerPlace triggerPlace = TriggerPlace::empty;
    int first = 1;
    if (argc > 1 && std::string_view(argv[1]) == "--power") {
        triggerPlace = TriggerPlace::shown;
        first = 2;
    }
    if (argc - first == 2) {
        if (!readSide(argv[first], window.width) || !readSide(argv[first + 1], window.height)) {
            std::fputs(usage, stderr);
            return 2;
        }
    } else if (argc != first) {
        std::fputs(usage, stderr);
        return 2;
    }
    printLayout(window, triggerPlace);
    return 0;
}
