#include "ui/scene/toolbar/ToolbarLayout.h"

#include "services/ListedImages.h"

#include <algorithm>
#include <initializer_list>

namespace {

struct PartFace {
    const char* name;
    const char* image;
};

constexpr std::array<PartFace, toolbarPartCount> partFaces{{
    {"handle", "FlyinUnselected.png"},
    {"spectrum", "SpectrumIconUnselected.png"},
    {"cursors", "CursorIconUnselected.png"},
    {"measure", "MeasureIconUnselected.png"},
    {"trigger", "TriggerIconUnselected.png"},
    {"spacer", "BlankIcon.png"},
    {"demo", "DemoIconUnselected.png"},
    {"settings", "SettingsIconUnselected.png"},
    {"pause", "PauseIconUnselected.png"},
    {"switch", "QuenlowIconUnselected.png"},
    {"status", "BlankIcon.png"},
}};

// A button's image is blank on either side of its glyph and title: the
// share of its width a narrow bar may take from it.
constexpr float blankSideShare = 0.1f;

const PartFace& faceOf(ToolbarPart part) { return partFaces[static_cast<std::size_t>(part)]; }

kite::Size listedSize(const char* file)
{
    const ListedImage* listed = findListedImage(file);
    return listed ? kite::Size(static_cast<float>(listed->width), static_cast<float>(listed->height)) : kite::Size();
}

} // namespace

const char* toolbarImage(ToolbarPart part) { return faceOf(part).image; }

const char* toolbarPartName(ToolbarPart part) { return faceOf(part).name; }

ToolbarImages listedToolbarImages()
{
    ToolbarImages images;
    for (std::size_t i = 0; i < toolbarPartCount; ++i)
        images.parts[i] = listedSize(partFaces[i].image);
    images.connectionIcon = listedSize(connectionIconImage);
    return images;
}

ToolbarLayout layoutToolbar(const kite::Size& bar, const ToolbarImages& images, bool keptWide,
                            TriggerPlace triggerPlace)
{
    using enum ToolbarPart;
    ToolbarLayout layout;
    const float W = bar.width;
    const float H = bar.height;
    const float handleHeight = images.of(handle).height;
    layout.scale = handleHeight > 0.0f ? H / handleHeight : 1.0f;
    const kite::Size icon = images.connectionIcon;
    layout.iconScale = 0.25f * H / (icon.height > 0.0f ? icon.height : 1.0f);

    auto scaled = [&](ToolbarPart part) { return images.of(part) * layout.scale; };
    const float handleWidth = scaled(handle).width;
    const float buttonWidth = scaled(spectrum).width;
    const float P = scaled(pause).width;
    const float S = scaled(switchButton).width;
    // Wide from room for eight buttons and half again the connection icon.
    const float T = handleWidth + 8.0f * buttonWidth + 1.5f * layout.iconScale * icon.width;
    layout.wide = keptWide || W >= T;

    // A bar made wide once stays so, also when rebuilt narrower than T.
    const float spacerWidth = std::max(0.0f, W - T);
    float leftWidth = 0.0f;
    for (ToolbarPart part : {spectrum, cursors, measure, trigger, demo})
        leftWidth += scaled(part).width;
    if (layout.wide)
        leftWidth += spacerWidth + scaled(settings).width;
    // The status area's width at the normal widths, where the spacer takes
    // all the room over T.
    const float statusNatural = T - handleWidth - 6.0f * buttonWidth - P - S;
    layout.statusShortfall = std::max(0.0f, statusNatural - (W - (leftWidth + P + S) - handleWidth));
    const float triggerGiven =
        triggerPlace == TriggerPlace::empty ? std::min(layout.statusShortfall, scaled(trigger).width) : 0.0f;
    // What the status area still lacks (the Trigger place shows a face):
    // every button gives an even share from its sides, where its image is
    // blank, so each stays whole and tappable and LIVE stays readable.
    const float buttonCount = layout.wide ? 8.0f : 7.0f;
    const float sideGiven =
        std::min((layout.statusShortfall - triggerGiven) / buttonCount, blankSideShare * buttonWidth);

    float x = 0.0f;
    auto place = [&](ToolbarPart part, kite::Size size) {
        const auto index = static_cast<std::size_t>(part);
        layout.rects[index] = kite::Rect({x, 0.0f}, size);
        layout.present[index] = true;
        x += size.width;
    };
    auto placeButton = [&](ToolbarPart part, float given) {
        const kite::Size size = scaled(part);
        place(part, {std::max(0.0f, size.width - given), size.height});
    };
    place(handle, scaled(handle));
    for (ToolbarPart part : {spectrum, cursors, measure})
        placeButton(part, sideGiven);
    placeButton(trigger, triggerGiven + sideGiven);
    if (layout.wide)
        place(spacer, {spacerWidth, scaled(spacer).height});
    placeButton(demo, sideGiven);
    if (layout.wide)
        placeButton(settings, sideGiven);
    for (ToolbarPart part : {spectrum, cursors, measure, trigger, spacer, demo, settings})
        if (layout.has(part))
            layout.leftWidth += layout.rect(part).size.width;
    placeButton(pause, sideGiven);
    placeButton(switchButton, sideGiven);
    // What is left of a narrow window; none rather than a negative width,
    // which would mirror the live text it is scaled to.
    place(status, {std::max(0.0f, W - x), scaled(status).height});
    return layout;
}
