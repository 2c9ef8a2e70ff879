/*
 * Turns touches on the toolbar into slides, bounces, run-state changes and menu calls. Listeners
 * on the handle and the Pause button refuse a touch while something slides, follow its moves, and
 * on release let handleRelease or capturePanelRelease judge the track before the matching
 * animation starts. Outside the spectrum view the Pause button steps the run state instead, with a
 * timed hold as a second kind of press. The button handlers open menus through the host or switch
 * the display mode. The view and the run state live in AppState, so a change is stored there
 * before the bar is refreshed from it.
 */
#include "ui/scene/toolbar/MenuBar.h"

#include "2d/FadeActions.h"
#include "2d/MoveActions.h"
#include "2d/Sequence.h"
#include "2d/Spawn.h"
#include "2d/TimingActions.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerTouch.h"
#include "base/Touch.h"
#include "controller/DemoFiles.h"
#include "platform/Application.h"
#include "platform/Device.h"
#include "records/RecordingClock.h"
#include "records/Time.h"
#include "services/Localization.h"
#include "services/UsageCounters.h"
#include "state/AppState.h"
#include "ui/Button.h"
#include "ui/Layout.h"
#include "ui/views/common/ViewHost.h"

#include <algorithm>

namespace {

constexpr float bounceSeconds = 0.4f;
constexpr float bouncePauseSeconds = 0.1f;
// Shared by the hold on the Pause button and the hold on the narrow bar's Demo button.
constexpr float holdSeconds = 1.0f;
// The keys name the timers so that a later touch event can cancel them.
constexpr const char* holdKey = "menuBarHold";
constexpr const char* toggleKey = "menuBarSettingsToggle";

// Without an instrument the demo plays a model whose discover reply filled
// the hardware record: that model's abilities decide what the switch
// offers, as a connected instrument's do.
bool demoIdentified(const AppState& state)
{
    // Both conditions are needed: a known model, and a hardware record whose product is not 0.
    return demoModelFor(state.demoSettings.demoModel) != nullptr && state.hardware.product != 0;
}

// How far a finger may stray and still count as a tap, as a fiftieth of an inch in pixels: at 160
// DPI it is 3.2.
float tapTolerance() { return static_cast<float>(kite::Device::getDPI()) * 0.02f; }

// The point is converted to the node's own space, so the test stays right while the bar or a group
// is moved. The rectangle therefore starts at zero and not at the node's position.
bool inside(const kite::Node* node, const kite::Vec2& world)
{
    const kite::Vec2 local = node->convertToNodeSpace(world);
    const kite::Size size = node->getContentSize();
    return kite::Rect(0.0f, 0.0f, size.width, size.height).containsPoint(local);
}

kite::FiniteTimeAction* moveTo(float seconds, float x, float y)
{
    return kite::MoveTo::create(seconds, kite::Vec2(x, y));
}

// There and back: a move (with a fade when fadeTo is not negative), a
// pause, and the move (and fade) home.
kite::Action* bounce(float outX, float homeX, float y, int outOpacity, int homeOpacity)
{
    kite::FiniteTimeAction* out = moveTo(bounceSeconds, outX, y);
    kite::FiniteTimeAction* home = moveTo(bounceSeconds, homeX, y);
    // A negative outOpacity leaves the opacity alone, and homeOpacity is then ignored. Otherwise
    // the fades run alongside the moves and take equally long.
    if (outOpacity >= 0) {
        out = kite::Spawn::createWithTwoActions(kite::FadeTo::create(bounceSeconds, static_cast<uint8_t>(outOpacity)),
                                                out);
        home = kite::Spawn::createWithTwoActions(
            home, kite::FadeTo::create(bounceSeconds, static_cast<uint8_t>(homeOpacity)));
    }
    return kite::Sequence::create(out, kite::DelayTime::create(bouncePauseSeconds), home, nullptr);
}

// Uses the same times as bounce, so the time bar's fade keeps step with the groups' moves. It goes
// to half opacity and then to the value the panel rests at.
kite::Action* fadeBounce(int homeOpacity)
{
    return kite::Sequence::create(kite::FadeTo::create(bounceSeconds, 127), kite::DelayTime::create(bouncePauseSeconds),
                                  kite::FadeTo::create(bounceSeconds, static_cast<uint8_t>(homeOpacity)), nullptr);
}

} // namespace

// One listener shape serves both nodes, and pause selects the methods it calls. Those methods take
// plain coordinates and times, so they can also be called without a touch event.
void MenuBar::addGestureListener(kite::Node* node, bool pause)
{
    auto* listener = kite::EventListenerTouchOneByOne::create();
    // A touch that onTouchBegan accepts is kept from listeners further down. A refused one goes on
    // to them, and its moves and its end do not come here.
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this, pause](kite::Touch* touch, kite::Event*) {
        return pause ? onPauseTouchBegan(touch->getLocation(), monotonicMillis())
                     : onHandleTouchBegan(touch->getLocation(), monotonicMillis());
    };
    listener->onTouchMoved = [this, pause](kite::Touch* touch, kite::Event*) {
        if (pause)
            onPauseTouchMoved(touch->getDelta().x, touch->getLocation());
        else
            onHandleTouchMoved(touch->getDelta().x);
    };
    // The start and end times both come from monotonicMillis, so their difference is the length of
    // the touch even if the wall clock is changed.
    auto track = [](kite::Touch* touch, int64_t began) {
        const kite::Vec2 start = touch->getStartLocation();
        const kite::Vec2 end = touch->getLocation();
        return TouchTrack{began, monotonicMillis(), start.x, start.y, end.x, end.y};
    };
    listener->onTouchEnded = [this, pause, track](kite::Touch* touch, kite::Event*) {
        if (pause)
            onPauseTouchEnded(track(touch, touchStartTime_));
        else
            onHandleTouchEnded(track(touch, touchStartTime_));
    };
    listener->onTouchCancelled = [this, pause](kite::Touch*, kite::Event*) {
        if (pause)
            onPauseTouchCancelled();
    };
    // Ties the listener to the node, so it goes when a rebuild removes that node.
    getEventDispatcher()->addEventListenerForNode(listener, node);
}

// The spinning wheels are not looked at: their actions repeat without end and would make the bar
// count as sliding for good.
bool MenuBar::isSliding() const
{
    if (getNumberOfRunningActions() > 0)
        return true;
    // The capture panel slides and bounces its groups, not the bar.
    for (const kite::Node* part :
         {static_cast<const kite::Node*>(leftGroup_), static_cast<const kite::Node*>(middleGroup_),
          static_cast<const kite::Node*>(replayContainer_)})
        if (part && part->getNumberOfRunningActions() > 0)
            return true;
    return false;
}

// The start time is stored just for an accepted touch, and both gestures share the field. The null
// check comes before inside, which uses the node.
bool MenuBar::onHandleTouchBegan(const kite::Vec2& location, int64_t nowMs)
{
    if (isSliding() || !handleButton_ || !inside(handleButton_, location))
        return false;
    touchStartTime_ = nowMs;
    return true;
}

// Keeps the bar between fully open and showing its handle alone. With a window 400 wide and a
// handle of 40, x stays within 0 to 360, so a move of 30 from 350 stops at 360. The inner max
// keeps the upper bound from falling below the lower one in a window narrower than the handle,
// which std::clamp does not allow.
void MenuBar::onHandleTouchMoved(float dx)
{
    const kite::Director* director = kite::Director::getInstance();
    const float vx = director->getVisibleOrigin().x;
    const float vw = director->getVisibleSize().width;
    setPositionX(std::clamp(getPositionX() + dx, vx, std::max(vx, vx + vw - getHandleWidth())));
}

// handleRelease makes the decision from the track, the tap tolerance and the bar's current
// position; this method just starts the matching movement.
void MenuBar::onHandleTouchEnded(const TouchTrack& touch)
{
    const kite::Director* director = kite::Director::getInstance();
    const float vx = director->getVisibleOrigin().x;
    const float vw = director->getVisibleSize().width;
    switch (handleRelease(touch, tapTolerance(), getPositionX(), vx, vw)) {
    case HandleRelease::FlyIn:
        flyIn(true);
        break;
    case HandleRelease::Open:
        flyOut(true);
        break;
    case HandleRelease::BounceOpen:
        bounceOpenBar();
        break;
    case HandleRelease::BounceClosed:
        bounceClosedBar();
        break;
    }
}

// Shows a glimpse of the slide and ends fully open: in a window 400 wide starting at 0, the bar
// goes to 100 and back to 0. The opacity arguments of -1 mean no fade.
void MenuBar::bounceOpenBar()
{
    const kite::Director* director = kite::Director::getInstance();
    const float vx = director->getVisibleOrigin().x;
    const float vw = director->getVisibleSize().width;
    runAction(bounce(vx + 0.25f * vw, vx, getPositionY(), -1, -1));
}

// The counterpart for a closed bar: with a window 400 wide and a handle of 40, it goes to 300 and
// comes home to 360, where the handle alone shows.
void MenuBar::bounceClosedBar()
{
    const kite::Director* director = kite::Director::getInstance();
    const float vx = director->getVisibleOrigin().x;
    const float vw = director->getVisibleSize().width;
    runAction(bounce(vx + 0.75f * vw, vx + vw - getHandleWidth(), getPositionY(), -1, -1));
}

// In the spectrum view the touch may become a drag of the capture panel, so no hold is timed. In
// the other view a hold of one second counts as a press of its own kind.
bool MenuBar::onPauseTouchBegan(const kite::Vec2& location, int64_t nowMs)
{
    if (isSliding() || !pauseButton_ || !inside(pauseButton_, location))
        return false;
    touchStartTime_ = nowMs;
    // Clears a timer left from an earlier touch, so it cannot fire during this one.
    unschedule(holdKey);
    if (AppState::getInstance()->commonSettings.displayMode != DisplayMode::spectrum) {
        // Reset before the timer starts, because the release reads it to tell a hold from a press.
        holdFired_ = false;
        // A repeat count of 0 makes the timer fire once, after holdSeconds.
        schedule([this](float dt) { onPauseHold(dt); }, holdSeconds, 0, 0.0f, holdKey);
    }
    pauseButton_->setHighlighted(true);
    return true;
}

// Steps the run state while the finger is still down. The instrument is not asked for anything
// here: onPauseTouchEnded does that from the state this leaves, and holdFired_ keeps it from
// stepping the state a second time.
void MenuBar::onPauseHold(float)
{
    unschedule(holdKey);
    AppState& state = *AppState::getInstance();
    holdFired_ = true;
    const RunStep step = runStateAfterHold(state.runState);
    state.runState = step.runState;
    if (step.countSingleShot)
        usage::increment(state, usage::singleShots);
    // Comes after the new run state is stored, so the refresh can show it.
    updateMenuBar();
}

void MenuBar::onPauseTouchMoved(float dx, const kite::Vec2& location)
{
    if (AppState::getInstance()->commonSettings.displayMode == DisplayMode::spectrum) {
        // The middle group follows the finger between the handle and the
        // right group, and the left group and the time bar cross-fade.
        const float hbMax = handleButton_->getBoundingBox().getMaxX();
        const float rx = rightGroup_->getPositionX();
        const float P = pauseButton_->getBoundingBox().size.width;
        // With the handle ending at 40, the right group at 340 and a Pause button 60 wide, the
        // group stays within 40 to 280. The max keeps the bounds in order when there is no room
        // between them.
        const float m = std::clamp(middleGroup_->getPositionX() + dx, hbMax, std::max(hbMax, rx - P));
        middleGroup_->setPositionX(m);
        // Keeps the left group's right edge against the middle group's left edge, so the two move
        // as one strip.
        leftGroup_->setPositionX(m - leftGroup_->getContentSize().width);
        const float travel = rx - P - hbMax;
        // Runs from 0 with the panel open to 1 with it closed. In the example above, m at 100
        // gives 60 / 240 = 0.25, so the left group's opacity becomes 63 and the time bar's 191.
        // With no travel it is 0, which counts as open.
        const float p = travel > 0.0f ? (m - hbMax) / travel : 0.0f;
        leftGroup_->setOpacity(static_cast<uint8_t>(static_cast<int>(std::clamp(p, 0.0f, 1.0f) * 255.0f)));
        replayContainer_->setOpacity(static_cast<uint8_t>(static_cast<int>(std::clamp(1.0f - p, 0.0f, 1.0f) * 255.0f)));
    }
    // In both views the highlight goes out when the finger leaves the button and returns when it
    // comes back.
    pauseButton_->setHighlighted(inside(pauseButton_, location));
}

// In the spectrum view the release settles the capture panel and leaves the run state alone. In
// the other view it finishes a press or a hold and tells the instrument.
void MenuBar::onPauseTouchEnded(const TouchTrack& touch)
{
    // A release before the second is up cancels the hold, so the touch counts as a press.
    unschedule(holdKey);
    AppState& state = *AppState::getInstance();
    if (state.commonSettings.displayMode == DisplayMode::spectrum) {
        const kite::Rect hb = handleButton_->getBoundingBox();
        switch (capturePanelRelease(touch, tapTolerance(), hb.getMinX(), hb.getMaxX(), rightGroup_->getPositionX(),
                                    middleGroup_->getPositionX())) {
        case PanelRelease::Open:
            openCapturePanel(true);
            break;
        case PanelRelease::Close:
            closeCapturePanel(true);
            break;
        case PanelRelease::BounceOpen:
            bounceOpenCapturePanel();
            break;
        case PanelRelease::BounceClosed:
            bounceClosedCapturePanel();
            break;
        }
    } else {
        // After a hold the state has already been stepped and any single shot counted, so both are
        // skipped.
        if (!holdFired_) {
            const RunStep step = runStateAfterPress(state.runState);
            state.runState = step.runState;
            if (step.countSingleShot)
                usage::increment(state, usage::singleShots);
        }
        // What the instrument is asked follows the state the press left.
        switch (state.runState) {
        case RunState::running:
            if (host_)
                host_->resumeStreaming(false, false, false);
            break;
        case RunState::paused:
            if (host_)
                host_->pauseStreaming();
            break;
        case RunState::singleArmed:
        case RunState::singleCaptured:
            // Either single state ends up armed, including a captured one, and the stream is
            // restarted with the traces cleared for the next capture.
            state.runState = RunState::singleArmed;
            if (host_)
                host_->resumeStreaming(true, true, false);
            break;
        }
        // After a hold, onPauseHold has already refreshed the bar.
        if (!holdFired_)
            updateMenuBar();
    }
    pauseButton_->setHighlighted(false);
    usage::increment(state, usage::buttonPresses);
}

// Ends the touch without a press: a pending hold is cancelled and the run state is not stepped
// here.
void MenuBar::onPauseTouchCancelled()
{
    unschedule(holdKey);
    if (pauseButton_)
        pauseButton_->setHighlighted(false);
}

// Starts the moves and fades together with one duration. The time bar is a child of the middle
// group and travels with it, so it needs just a fade.
void MenuBar::movePanel(float leftX, uint8_t leftOpacity, float middleX, uint8_t containerOpacity, float duration)
{
    const float y = leftGroup_->getPositionY();
    leftGroup_->runAction(
        kite::Spawn::createWithTwoActions(moveTo(duration, leftX, y), kite::FadeTo::create(duration, leftOpacity)));
    replayContainer_->runAction(kite::FadeTo::create(duration, containerOpacity));
    middleGroup_->runAction(moveTo(duration, middleX, middleGroup_->getPositionY()));
    // Cancels the refresh of an earlier slide, so the bar is refreshed when the latest one ends.
    unschedule(kRefreshKey);
    scheduleOnce([this](float dt) { updateMenuBar_(dt); }, duration, kRefreshKey);
}

// Slides the left group out past the handle and brings the time bar in. With the handle ending at
// 40 and leftWidth_ at 240, the left group goes to -200 and the middle group to 40. Without
// animation the same actions run with duration 0.
void MenuBar::openCapturePanel(bool animated)
{
    const float hbMax = handleButton_->getBoundingBox().getMaxX();
    movePanel(hbMax - leftWidth_, 0, hbMax, 255, animated ? kSlideSeconds : 0.0f);
}

// The reverse of openCapturePanel: with the same numbers the left group rests at 40, the middle
// group at 280, and the time bar is transparent.
void MenuBar::closeCapturePanel(bool animated)
{
    const float hbMax = handleButton_->getBoundingBox().getMaxX();
    movePanel(hbMax, 255, hbMax + leftWidth_, 0, animated ? kSlideSeconds : 0.0f);
}

// Moves a quarter of the way towards closed and back. With the handle ending at 40 and L at 240,
// the left group goes to -140 and home to -200, the middle group to 100 and home to 40. The two
// stay L apart, and the resting places are those of openCapturePanel.
void MenuBar::bounceOpenCapturePanel()
{
    const float hbMax = handleButton_->getBoundingBox().getMaxX();
    const float L = leftWidth_;
    leftGroup_->runAction(bounce(hbMax - 0.75f * L, hbMax - L, leftGroup_->getPositionY(), 127, 0));
    middleGroup_->runAction(bounce(hbMax + 0.25f * L, hbMax, middleGroup_->getPositionY(), -1, -1));
    replayContainer_->runAction(fadeBounce(255));
}

// Moves a quarter of the way towards open and back. With the same numbers the left group goes to
// -20 and home to 40, the middle group to 220 and home to 280. The end values must match
// closeCapturePanel, or the panel would rest out of place.
void MenuBar::bounceClosedCapturePanel()
{
    const float hbMax = handleButton_->getBoundingBox().getMaxX();
    const float L = leftWidth_;
    leftGroup_->runAction(bounce(hbMax - 0.25f * L, hbMax, leftGroup_->getPositionY(), 127, 255));
    middleGroup_->runAction(bounce(hbMax + 0.75f * L, hbMax + L, middleGroup_->getPositionY(), -1, -1));
    replayContainer_->runAction(fadeBounce(0));
}

// The button's box is in its group's coordinates, so the group converts the origin to the world
// coordinates that showMenu expects. The group passed in must therefore be the button's parent.
void MenuBar::onMenuButton(kite::ui::Button* button, kite::ui::Layout* group, int menuType)
{
    const kite::Rect box = button->getBoundingBox();
    const kite::Rect anchor(group->convertToWorldSpace(box.origin), box.size);
    if (host_)
        host_->showMenu(menuType, anchor);
    // Set after showMenu, so the highlight stands whatever that call did to the button's look.
    button->setHighlighted(true);
    usage::increment(*AppState::getInstance(), usage::buttonPresses);
}

void MenuBar::onDemoButton()
{
    if (isWide_ && offersDemo(*AppState::getInstance()))
        onMenuButton(demoButton_, leftGroup_, ToolbarHost::DemoMenu);
}

// Lets one button on the narrow bar open either menu. A short touch opens the current one; a hold
// of one second flips settingsToggle_ first, so letting go then opens the other. When no demo is
// offered, Settings opens whatever the toggle says.
void MenuBar::onDemoSettingsTouch(int eventType)
{
    if (isWide_)
        return;
    switch (static_cast<kite::ui::Widget::TouchEventType>(eventType)) {
    case kite::ui::Widget::TouchEventType::BEGAN:
        schedule([this](float dt) { toggleSettings(dt); }, holdSeconds, 0, 0.0f, toggleKey);
        break;
    case kite::ui::Widget::TouchEventType::MOVED:
        break;
    case kite::ui::Widget::TouchEventType::CANCELED:
        // A cancelled touch opens no menu and stops a hold that has not fired yet.
        unschedule(toggleKey);
        break;
    case kite::ui::Widget::TouchEventType::ENDED:
        unschedule(toggleKey);
        onMenuButton(demoButton_, leftGroup_,
                     settingsToggle_ || !offersDemo(*AppState::getInstance()) ? ToolbarHost::SettingsMenu
                                                                              : ToolbarHost::DemoMenu);
        break;
    }
}

// The choice outlasts the touch: the button keeps its new role until another hold flips it back.
void MenuBar::toggleSettings(float)
{
    unschedule(toggleKey);
    settingsToggle_ = !settingsToggle_;
    updateMenuBar();
}

// With the capture panel open in the spectrum view the button opens the History menu. Otherwise it
// switches between the spectrum and power views, or shows an alert when a replay is running or the
// hardware lacks the other view.
void MenuBar::onSwitchButton()
{
    AppState& state = *AppState::getInstance();
    const bool spectrum = state.commonSettings.displayMode == DisplayMode::spectrum;
    if (spectrum && isCapturePanelOpen()) {
        const kite::Rect box = switchButton_->getBoundingBox();
        if (host_)
            host_->showMenu(ToolbarHost::HistoryMenu,
                            kite::Rect(rightGroup_->convertToWorldSpace(box.origin), box.size));
        switchButton_->setHighlighted(true);
    } else {
        const HardwareInfo& hw = state.hardware;
        const bool connected = state.deviceConnected;
        // Tested before the direction of the switch, so the view cannot change in either direction
        // during a replay.
        if (state.captureReplayMode) {
            if (host_)
                host_->showAlert("", localize("MENU_BAR_SWITCH_DURING_PLAYBACK_ALERT_MSG"), localize("ALERTVIEW_OK"));
        } else if (!spectrum) {
            // With no instrument connected the spectrum view is open to all; a connected one must
            // support at least one of the four bands.
            if (!connected || hw.supportsSubGhz || hw.supports2p4GHz || hw.supports5GHz || hw.supports6GHz) {
                state.commonSettings.displayMode = DisplayMode::spectrum;
                // The new mode is already stored at this point, so the return to live, the history
                // reload and the settings request all run with the spectrum view set.
                state.returnToLive(recordingTimeMillis());
                if (ViewHost* host = runningViewHost())
                    host->requestHistoryReload();
                // The access-point scan is asked for in the spectrum view modes other than the
                // waterfall.
                if (host_)
                    host_->requestSettingsChange(state.spectrumSettings.viewMode != ViewMode::waterfall, true, true,
                                                 false);
            } else if (host_) {
                host_->showAlert("", localize("MENU_BAR_NO_SPECTRUM_MODE_ALERT_MSG"), "OK");
            }
        } else if ((!connected && !demoIdentified(state)) || hw.supportsPower) {
            state.commonSettings.displayMode = DisplayMode::power;
            if (host_)
                host_->requestSettingsChange(false, true, true, false);
        } else if (host_) {
            host_->showAlert("", localize("MENU_BAR_NO_POWER_MODE_ALERT_MSG"), localize("ALERTVIEW_OK"));
        }
        switchButton_->setHighlighted(false);
    }
    // Reached on all the paths above, so the power preview ends even when the press led to a menu
    // or an alert.
    state.powerPreview.active = false;
    updateMenuBar();
    usage::increment(state, usage::buttonPresses);
}

// Without an instrument the press does nothing and is not counted. With one it is counted even if
// the alert cannot be shown because the application or the host is null.
void MenuBar::onStatusButton()
{
    AppState& state = *AppState::getInstance();
    if (!state.deviceConnected)
        return;
    if (kite::Application* application = kite::Application::getInstance(); application && host_)
        host_->showAlert(
            "Hardware Info:", "App Version: " + application->getVersion() + "\n" + host_->deviceDescription(), "OK");
    usage::increment(state, usage::buttonPresses);
}
