#pragma once

#include "base/Rect.h"
#include "base/Size.h"

#include <array>
#include <cstddef>

// Where the toolbar puts each of its parts for a bar size: the bar builds
// itself from this, and the tools and the tests that press its buttons in a
// running program read their points from it, so that the three agree.

// The parts from the left, in the order the bar lays them out.
enum class ToolbarPart : std::size_t {
    handle,
    spectrum,
    cursors,
    measure,
    trigger,
    spacer,
    demo,
    settings,
    pause,
    switchButton,
    status,
};
inline constexpr std::size_t toolbarPartCount = static_cast<std::size_t>(ToolbarPart::status) + 1;

// The sizes of the images the parts are drawn with (the spacer and the
// status area stretch the blank image), and of the connection icon, whose
// room a wide bar keeps.
struct ToolbarImages {
    std::array<kite::Size, toolbarPartCount> parts{};
    kite::Size connectionIcon;

    kite::Size& of(ToolbarPart part) { return parts[static_cast<std::size_t>(part)]; }
    const kite::Size& of(ToolbarPart part) const { return parts[static_cast<std::size_t>(part)]; }
};

// Whether the Trigger button's place shows a face: in the spectrum view it
// is an empty place, which a narrow bar gives up before the status area.
enum class TriggerPlace { shown, empty };

struct ToolbarLayout {
    // The bar's height over the handle image's: every image is drawn at it.
    float scale = 1.0f;
    // The connection icon's scale: a quarter of the bar's height.
    float iconScale = 1.0f;
    // A wide bar has the spacer and the Settings button; a narrow one
    // reaches the settings through a hold on Demo.
    bool wide = false;
    // From Spectrum to the last button before Pause: the room the replay
    // time bar takes with the capture panel open.
    float leftWidth = 0.0f;
    // How much narrower than at the bar's normal widths the status area
    // would be without the room the empty places and the buttons' sides
    // gave up for it.
    float statusShortfall = 0.0f;
    // In the bar's own points (the bar's lower left is the origin); a part
    // the bar leaves out has no rect.
    std::array<kite::Rect, toolbarPartCount> rects{};
    std::array<bool, toolbarPartCount> present{};

    const kite::Rect& rect(ToolbarPart part) const { return rects[static_cast<std::size_t>(part)]; }
    bool has(ToolbarPart part) const { return present[static_cast<std::size_t>(part)]; }
};

// The layout of a bar of that size; keptWide: the bar was wide before, which
// it stays when rebuilt narrower. A narrower bar takes the empty room first:
// the spacer, then an empty Trigger place, then an even share of every
// button's blank sides; the status area (LIVE and the connection icon)
// shrinks only after them.
ToolbarLayout layoutToolbar(const kite::Size& bar, const ToolbarImages& images, bool keptWide,
                            TriggerPlace triggerPlace);

// The image each part is drawn with at rest, and the connection icon's.
const char* toolbarImage(ToolbarPart part);
inline constexpr const char* connectionIconImage = "connectedIcon.png";
// The part's name as the tools print it.
const char* toolbarPartName(ToolbarPart part);

// The images' sizes as the program's image list gives them, which are the
// loaded images' sizes when the resources are whole.
ToolbarImages listedToolbarImages();
