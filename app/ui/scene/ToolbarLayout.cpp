/*
 * Computes where each toolbar part goes in a bar of a given size, and supplies the name and image
 * file of each part. layoutToolbar works from image sizes handed to it, which listedToolbarImages
 * can fill from the image list. Parts are placed left to right by a running x, so the order of the
 * place calls is the order on screen.
 */
#include "ui/scene/ToolbarLayout.h"

#include "services/ListedImages.h"

#include <algorithm>
#include <initializer_list>

namespace {

struct PartFace {
    const char* name;
    const char* image;
};

// Rows follow the numeric order of ToolbarPart, since faceOf indexes by the enum's value: a part
// added or moved there needs the same change here.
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

const PartFace& faceOf(ToolbarPart part)
{
    return partFaces[static_cast<std::size_t>(part)];
}

kite::Size listedSize(const char* file)
{
    const ListedImage* listed = findListedImage(file);
    return listed ? kite::Size(static_cast<float>(listed->width), static_cast<float>(listed->height)) : kite::Size();
}

} // namespace

const char* toolbarImage(ToolbarPart part)
{
    return faceOf(part).image;
}

const char* toolbarPartName(ToolbarPart part)
{
    return faceOf(part).name;
}

ToolbarImages listedToolbarImages()
{
    ToolbarImages images;
    for (std::size_t i = 0; i < toolbarPartCount; ++i)
        images.parts[i] = listedSize(partFaces[i].image);
    images.connectionIcon = listedSize(connectionIconImage);
    return images;
}

ToolbarLayout layoutToolbar(const kite::Size& bar, const ToolbarImages& images, bool keptWide)
{
    using enum ToolbarPart;
    ToolbarLayout layout;
    const float W = bar.width;
    const float H = bar.height;
    // The handle fills the bar's height and sets the scale for the other parts: a handle 100 high
    // in a bar of 50 gives 0.5. Without a handle height the scale is 1, which avoids a division by
    // zero.
    const float handleHeight = images.of(handle).height;
    layout.scale = handleHeight > 0.0f ? H / handleHeight : 1.0f;
    const kite::Size icon = images.connectionIcon;
    // The icon stands a quarter of the bar high: with H 80 and an icon 40 high, 0.25 * 80 / 40 =
    // 0.5.
    layout.iconScale = 0.25f * H / (icon.height > 0.0f ? icon.height : 1.0f);

    auto scaled = [&](ToolbarPart part) { return images.of(part) * layout.scale; };
    const float handleWidth = scaled(handle).width;
    // Wide from room for eight buttons and half again the connection icon.
    const float T = handleWidth + 8.0f * scaled(spectrum).width + 1.5f * layout.iconScale * icon.width;
    layout.wide = keptWide || W >= T;

    float x = 0.0f;
    auto place = [&](ToolbarPart part, kite::Size size) {
        const auto index = static_cast<std::size_t>(part);
        layout.rects[index] = kite::Rect({x, 0.0f}, size);
        layout.present[index] = true;
        x += size.width;
    };
    place(handle, scaled(handle));
    for (ToolbarPart part : {spectrum, cursors, measure, trigger})
        place(part, scaled(part));
    // A bar made wide once stays so, also when rebuilt narrower than T.
    if (layout.wide)
        place(spacer, {std::max(0.0f, W - T), scaled(spacer).height});
    place(demo, scaled(demo));
    if (layout.wide)
        place(settings, scaled(settings));
    // leftWidth leaves out the handle, which the status width subtracts on its own; the spacer and
    // settings count only when placed.
    for (ToolbarPart part : {spectrum, cursors, measure, trigger, spacer, demo, settings})
        if (layout.has(part))
            layout.leftWidth += layout.rect(part).size.width;
    place(pause, scaled(pause));
    place(switchButton, scaled(switchButton));
    // What is left of a narrow window; none rather than a negative width,
    // which would mirror the live text it is scaled to.
    const float P = scaled(pause).width;
    const float S = scaled(switchButton).width;
    // With W at least T and eight buttons of equal width b, the spacer takes W - T and this leaves
    // T - handleWidth - 8b, the one and a half icon widths reserved in T.
    place(status, {std::max(0.0f, W - (layout.leftWidth + P + S) - handleWidth), scaled(status).height});
    return layout;
}
