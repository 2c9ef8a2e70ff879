/*
 * Checks the toolbar's decisions as plain functions of their inputs, with no window or nodes. A
 * touch is first sorted into tap, long touch or swipe by its duration and movement. The release
 * functions then combine that kind with a position to decide whether the handle or the capture
 * panel opens, closes or bounces back. The later tests cover the run state after a press or a
 * hold, and the images and title each button shows in a given mode.
 */
#include "ui/scene/toolbar/ToolbarGestures.h"
#include "ui/scene/toolbar/ToolbarFaces.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr float tolerance = 1.5f; // 75 dpi × 0.02

// Builds a track that starts at 1000 ms at the point (50, 20), so a test states only how long the
// touch lasted and how far it moved.
TouchTrack touch(int64_t heldMs, float dx, float dy = 0.0f)
{
    return {1000, 1000 + heldMs, 50.0f, 20.0f, 50.0f + dx, 20.0f + dy};
}

TEST(ToolbarGesturesTest, LongAfter999MsAndTapWithinTheToleranceOnBothAxes)
{
    EXPECT_EQ(classifyTouch(touch(999, 0.0f), tolerance), TouchKind::Tap);
    EXPECT_EQ(classifyTouch(touch(1000, 0.0f), tolerance), TouchKind::Long);
    // Both limits are inclusive and each axis is measured by itself: moving 1.5 both ways is about
    // 2.1 along the diagonal, yet still a tap.
    EXPECT_EQ(classifyTouch(touch(10, tolerance, -tolerance), tolerance), TouchKind::Tap);
    EXPECT_EQ(classifyTouch(touch(10, 0.0f, 2.0f), tolerance), TouchKind::Swipe);
    EXPECT_EQ(classifyTouch(touch(10, -30.0f), tolerance), TouchKind::Swipe);
}

// The fourth argument is the handle's position, compared with the middle of the visible width: 0 +
// 1000 / 2 = 500. A long drag is decided by that position and a swipe by its direction.
TEST(ToolbarGesturesTest, HandleReleaseFliesOpensOrBounces)
{
    const float vx = 0.0f, vw = 1000.0f;
    // A swipe right flies in even when already flown in; left opens.
    EXPECT_EQ(handleRelease(touch(200, 40.0f), tolerance, 960.0f, vx, vw), HandleRelease::FlyIn);
    // The handle is at 0 here, on the open side already, and the swipe still gives Open rather
    // than a bounce.
    EXPECT_EQ(handleRelease(touch(200, -40.0f), tolerance, 0.0f, vx, vw), HandleRelease::Open);
    // A long drag released exactly at the middle opens; past it flies in.
    EXPECT_EQ(handleRelease(touch(1000, 300.0f), tolerance, 500.0f, vx, vw), HandleRelease::Open);
    EXPECT_EQ(handleRelease(touch(1000, 300.0f), tolerance, 501.0f, vx, vw), HandleRelease::FlyIn);
    // The same drag 1 ms shorter is a swipe, decided by its direction.
    EXPECT_EQ(handleRelease(touch(999, -300.0f), tolerance, 501.0f, vx, vw), HandleRelease::Open);
    // A tap changes nothing, so the handle bounces back to the side it is on.
    EXPECT_EQ(handleRelease(touch(100, 0.0f), tolerance, 0.0f, vx, vw), HandleRelease::BounceOpen);
    EXPECT_EQ(handleRelease(touch(100, 0.0f), tolerance, 960.0f, vx, vw), HandleRelease::BounceClosed);
}

TEST(ToolbarGesturesTest, CapturePanelReleaseSplitsLongTouchesAndTapsAtDifferentPoints)
{
    // Handle 0..40, right group at 640: a long touch opens up to 320, a
    // tap counts the panel open up to 340.
    const float minX = 0.0f, maxX = 40.0f, rx = 640.0f;
    // The position 330 lies between the two limits, so the same place closes after a long touch
    // and bounces open after a tap. 320 is halfway from minX to the right group, (0 + 640) / 2,
    // and 340 is halfway from maxX, (40 + 640) / 2.
    EXPECT_EQ(capturePanelRelease(touch(1500, 5.0f), tolerance, minX, maxX, rx, 330.0f), PanelRelease::Close);
    EXPECT_EQ(capturePanelRelease(touch(1500, 5.0f), tolerance, minX, maxX, rx, 320.0f), PanelRelease::Open);
    EXPECT_EQ(capturePanelRelease(touch(100, 0.0f), tolerance, minX, maxX, rx, 330.0f), PanelRelease::BounceOpen);
    EXPECT_EQ(capturePanelRelease(touch(100, 0.0f), tolerance, minX, maxX, rx, 341.0f), PanelRelease::BounceClosed);
    // For swipes the direction overrides the position: 40 is well inside the open range, yet a
    // swipe to the right closes the panel. The next check is the reverse, opening from 340.
    EXPECT_EQ(capturePanelRelease(touch(100, 30.0f), tolerance, minX, maxX, rx, 40.0f), PanelRelease::Close);
    EXPECT_EQ(capturePanelRelease(touch(100, -30.0f), tolerance, minX, maxX, rx, 340.0f), PanelRelease::Open);

    // Open with the middle group at the handle, closed one left width on.
    EXPECT_TRUE(capturePanelOpen(rx, maxX, 60.0f, maxX));
    // The middle group is at 40 + 540 = 580 here, which is the right group's 640 less the width of
    // 60.
    EXPECT_FALSE(capturePanelOpen(rx, maxX, 60.0f, maxX + 540.0f));
}

TEST(ToolbarGesturesTest, PowerRunStateByPressAndHold)
{
    using enum RunState;
    // A value outside the enum must come back unchanged from both functions and count no shot.
    const RunState outside = static_cast<RunState>(7);
    struct Case {
        RunState from;
        RunStep press;
        RunStep hold;
    };
    // Each row gives the starting state, then the result of a press, then that of a hold. A single
    // shot is counted exactly where the result is singleArmed, including a press that arms it
    // again.
    const Case cases[] = {
        {running, {paused, false}, {singleArmed, true}},      {paused, {running, false}, {singleArmed, true}},
        {singleArmed, {singleArmed, true}, {running, false}}, {singleCaptured, {singleArmed, true}, {running, false}},
        {outside, {outside, false}, {outside, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.from));
        const RunStep press = runStateAfterPress(c.from);
        const RunStep hold = runStateAfterHold(c.from);
        EXPECT_EQ(press.runState, c.press.runState);
        EXPECT_EQ(press.countSingleShot, c.press.countSingleShot);
        EXPECT_EQ(hold.runState, c.hold.runState);
        EXPECT_EQ(hold.countSingleShot, c.hold.countSingleShot);
    }
}

// An empty result from toolbarFace() means the button keeps the face it has. It is turned into a
// text that no image name can equal.
std::string normalOf(ToolbarButton button, const ToolbarMode& mode)
{
    const auto face = toolbarFace(button, mode);
    return face ? face->normal : "(unchanged)";
}

TEST(ToolbarGesturesTest, RefreshImageTable)
{
    struct Case {
        ToolbarButton button;
        ToolbarMode mode;
        const char* normal;
        const char* title;
    };
    const ToolbarMode spectrum{};
    ToolbarMode panelOpen = spectrum;
    panelOpen.capturePanelOpen = true;
    ToolbarMode power{};
    power.spectrumView = false;
    ToolbarMode powerPaused = power;
    powerPaused.runState = RunState::paused;
    ToolbarMode powerSingle = power;
    powerSingle.runState = RunState::singleCaptured;
    ToolbarMode wideConnected{};
    wideConnected.wide = true;
    wideConnected.connected = true;
    ToolbarMode wideAlone{};
    wideAlone.wide = true;
    ToolbarMode narrowConnected{};
    narrowConnected.connected = true;
    ToolbarMode narrowToggled{};
    narrowToggled.settingsToggle = true;
    // The Spectrum button shows the current view and Switch the other one, unless the open panel
    // turns Switch into Capture. In the power view, Pause shows what a press will do, matching
    // runStateAfterPress(): a pause image while running, a play image while paused. A connection
    // blanks Demo when wide and turns it into Settings when narrow.
    const Case cases[] = {
        {ToolbarButton::Spectrum, spectrum, "SpectrumIconUnselected.png", "MENU_BAR_SPECTRUM_BUTTON"},
        {ToolbarButton::Spectrum, power, "QuenlowIconUnselected.png", "MENU_BAR_POWER_BUTTON"},
        {ToolbarButton::Trigger, spectrum, "BlankIcon.png", ""},
        {ToolbarButton::Trigger, power, "TriggerIconUnselected.png", "MENU_BAR_TRIGGER_BUTTON"},
        {ToolbarButton::Pause, panelOpen, "CaptureFlyInUnselected.png", ""},
        {ToolbarButton::Pause, spectrum, "CaptureFlyOutUnselected.png", ""},
        {ToolbarButton::Pause, power, "PauseIconUnselected.png", "MENU_BAR_PAUSE_BUTTON"},
        {ToolbarButton::Pause, powerPaused, "PlayIconUnselected.png", "MENU_BAR_PLAY_BUTTON"},
        {ToolbarButton::Pause, powerSingle, "SingleShotIconUnselected.png", "MENU_BAR_SINGLE_BUTTON"},
        {ToolbarButton::Demo, wideConnected, "BlankIcon.png", ""},
        {ToolbarButton::Demo, wideAlone, "DemoIconUnselected.png", "MENU_BAR_DEMO_BUTTON"},
        {ToolbarButton::Demo, narrowConnected, "SettingsIconUnselected.png", "MENU_BAR_SETTINGS_BUTTON"},
        {ToolbarButton::Demo, narrowToggled, "SettingsIconUnselected.png", "MENU_BAR_SETTINGS_BUTTON"},
        {ToolbarButton::Demo, spectrum, "DemoIconUnselected.png", "MENU_BAR_DEMO_BUTTON"},
        {ToolbarButton::Switch, panelOpen, "CaptureUnselected.png", "MENU_BAR_CAPTURE_BUTTON"},
        {ToolbarButton::Switch, spectrum, "QuenlowIconUnselected.png", "MENU_BAR_SWITCH_BUTTON"},
        {ToolbarButton::Switch, power, "SpectrumIconUnselected.png", "MENU_BAR_SWITCH_BUTTON"},
    };
    for (const Case& c : cases) {
        const auto face = toolbarFace(c.button, c.mode);
        // The face is dereferenced right after this, so an empty one has to stop the test here.
        ASSERT_TRUE(face.has_value());
        EXPECT_STREQ(face->normal, c.normal);
        EXPECT_STREQ(face->titleKey, c.title) << c.normal;
        // Every pressed image pairs with its normal one.
        std::string pressed = face->normal;
        // "SpectrumIconUnselected.png" becomes "SpectrumIconSelected.png", the 10 being the length
        // of "Unselected". BlankIcon.png has no such part, so its pressed image must be the same
        // file.
        const auto at = pressed.find("Unselected");
        if (at != std::string::npos)
            pressed.replace(at, 10, "Selected");
        EXPECT_EQ(pressed, face->pressed);
    }

    ToolbarMode unknownRun = power;
    unknownRun.runState = static_cast<RunState>(9);
    EXPECT_EQ(normalOf(ToolbarButton::Pause, unknownRun), "(unchanged)");
    EXPECT_TRUE(toolbarCaptureState(panelOpen));
    ToolbarMode powerPanel = power;
    powerPanel.capturePanelOpen = true;
    // The panel flag alone is not enough: the same flag that gives true in the spectrum view gives
    // false in the power view.
    EXPECT_FALSE(toolbarCaptureState(powerPanel));
}

} // namespace
