#pragma once

// The virtual display of a program run as a person sees it: pixels read
// back with ImageMagick's import, clicks through tools/x_click, and the
// program window's size through xwininfo. Points are in screen pixels from
// the top left; the window lies at the display's top left.

#include "AppDelegate.h"
#include "ui/dialogs/MenuController.h"
#include "ui/scene/toolbar/ToolbarLayout.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace run_screen {

struct Point {
    int x;
    int y;
};

// The toolbar of the window the program opens, as the bar lays itself out.
inline ToolbarLayout launchToolbar()
{
    const kite::Size bar = MenuController::menuBarSizeFor(AppDelegate::designWidth, AppDelegate::displayClass);
    // The program opens in the spectrum view, whose Trigger place is empty.
    return layoutToolbar(bar, listedToolbarImages(), false, TriggerPlace::empty);
}

// The window's point (its pixels at the usual density, from the top left)
// of a point of the program's own (y up from the window's bottom).
inline Point windowPoint(float x, float y)
{
    return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(AppDelegate::designHeight - y))};
}

inline Point buttonCentre(ToolbarPart part)
{
    const kite::Rect rect = launchToolbar().rect(part);
    return windowPoint(rect.getMidX(), rect.getMidY());
}

// A toolbar menu stands on the bar, centred over its button: a point of one
// is its offset across from the button's centre and up from the bar's top.
inline Point aboveButton(ToolbarPart part, int across, int up)
{
    const Point centre = buttonCentre(part);
    const float barTop = launchToolbar().rect(part).getMaxY();
    return {centre.x + across, windowPoint(0.0f, barTop).y - up};
}

// Where the program draws, in the window's points: the toolbar's Spectrum
// button, a place outside every menu, the gear of the Settings button
// (light unless a menu dims it; the image draws it above the title, which
// stands at a quarter of the button's height), and the spectrum menu's
// selected "Both" view-mode button (the menu held at the window's left
// edge, so only its height follows the bar).
inline Point spectrumButton() { return buttonCentre(ToolbarPart::spectrum); }
constexpr Point outsideTheMenus{700, 100};
inline Point settingsGear()
{
    const kite::Rect rect = launchToolbar().rect(ToolbarPart::settings);
    return windowPoint(rect.getMidX(), rect.getMinY() + 0.65f * rect.size.height);
}
inline Point bothButton() { return {290, aboveButton(ToolbarPart::spectrum, 0, 333).y}; }

// What a command prints, read to its end.
inline std::string printed(const std::string& command)
{
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 4096> chunk{};
        size_t read = 0;
        while ((read = fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
            text.append(chunk.data(), read);
        pclose(pipe);
    }
    return text;
}

struct Rgb {
    int r = -1, g = -1, b = -1;
};

class Screen {
public:
    explicit Screen(const std::string& home)
    {
        std::ifstream file(home + "/program.display");
        file >> display_ >> authority_;
    }
    bool known() const { return !display_.empty(); }

    // The pixels of a rectangle as import writes them as text: one line a pixel.
    std::string grab(Point at, Point size) const
    {
        const std::string command = prefix() + " -window root -crop " + std::to_string(size.x) + "x" +
                                    std::to_string(size.y) + "+" + std::to_string(at.x) + "+" + std::to_string(at.y) +
                                    " -depth 8 txt:- 2>/dev/null";
        return printed(command);
    }
    // Which pixels of a rectangle are light ('1'), row by row: the text of
    // a menu, whatever the dimmed scene shows through around it.
    std::string lightPixels(Point at, Point size) const
    {
        const std::string text = grab(at, size);
        std::string mask;
        for (size_t hash = text.find('#', text.find('\n')); hash != std::string::npos && hash + 7 <= text.size();
             hash = text.find('#', hash + 7)) {
            const Rgb c = parse(text.substr(hash + 1, 6));
            mask += c.r >= 0xc0 && c.g >= 0xc0 && c.b >= 0xc0 ? '1' : '0';
        }
        return mask;
    }
    Rgb pixel(Point at) const
    {
        const std::string text = grab(at, {1, 1});
        const size_t hash = text.find('#', text.find('\n'));
        return hash == std::string::npos || text.size() < hash + 7 ? Rgb{} : parse(text.substr(hash + 1, 6));
    }
    bool save(const std::string& path) const
    {
        return std::system((prefix() + " -window root '" + path + "'").c_str()) == 0;
    }
    // The size in pixels of the window of that title; {0, 0} when there
    // is none.
    Point windowSize(const std::string& title) const
    {
        const std::string command =
            "XAUTHORITY='" + authority_ + "' xwininfo -display " + display_ + " -name '" + title + "' 2>/dev/null";
        Point size{0, 0};
        if (FILE* pipe = popen(command.c_str(), "r")) {
            std::array<char, 256> line{};
            while (fgets(line.data(), static_cast<int>(line.size()), pipe)) {
                std::sscanf(line.data(), " Width: %d", &size.x);
                std::sscanf(line.data(), " Height: %d", &size.y);
            }
            pclose(pipe);
        }
        return size;
    }
    bool click(Point at) const
    {
        const std::string command = "XAUTHORITY='" + authority_ +
                                    "' /usr/bin/python3 " KITE_SOURCE_DIR "/tools/x_click/x_click.py " + display_ +
                                    " " + std::to_string(at.x) + " " + std::to_string(at.y);
        return std::system(command.c_str()) == 0;
    }

private:
    static Rgb parse(const std::string& hex)
    {
        const unsigned long value = std::stoul(hex, nullptr, 16);
        return {static_cast<int>(value >> 16 & 0xff), static_cast<int>(value >> 8 & 0xff),
                static_cast<int>(value & 0xff)};
    }
    std::string prefix() const { return "XAUTHORITY='" + authority_ + "' import -display " + display_; }

    std::string display_;
    std::string authority_;
};

inline bool blue(const Rgb& c) { return c.b >= 0x90 && c.r < 0x60; }

// Whether the toolbar's settings gear is drawn at full light: the program
// is past its start, where the bar is dimmed until the instrument answers.
inline bool toolbarUndimmed(const Screen& screen) { return screen.pixel(settingsGear()).r >= 0xa0; }

inline bool near(const Rgb& c, const Rgb& wanted)
{
    return std::abs(c.r - wanted.r) <= 6 && std::abs(c.g - wanted.g) <= 6 && std::abs(c.b - wanted.b) <= 6;
}

} // namespace run_screen
