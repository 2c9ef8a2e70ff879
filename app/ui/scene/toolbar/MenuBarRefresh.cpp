/*
 * Keeps a built toolbar in step with the application's state and the bar's own flags. The setters
 * store a changed value, then call updateMenuBar, or just the connection icon's update where
 * nothing else depends on the value. updateMenuBar takes a ToolbarMode snapshot, partly measured
 * from where the groups stand, and asks toolbarFace for pictures and titles. A slide ends in a
 * delayed refresh, because the handle's picture depends on the bar's position. While there is no
 * left group, the connection and run state setters build the bar instead of refreshing it.
 */
#include "ui/scene/toolbar/MenuBar.h"

#include "2d/MoveActions.h"
#include "2d/Sprite.h"
#include "base/Director.h"
#include "state/AppState.h"
#include "ui/Button.h"
#include "ui/Layout.h"
#include "ui/Text.h"
#include "ui/scene/replay/PlayMenuBar.h"
#include "ui/scene/toolbar/ToolbarFaces.h"

namespace {

// Levels 1 and 2 are red, 3 is yellow and 4 is green. Other values give white, the colour
// updateConnectionIcon also uses while disconnected.
kite::Color3B batteryTint(int level)
{
    switch (level) {
    case 1:
    case 2:
        return {255, 0, 0};
    case 3:
        return {255, 255, 0};
    case 4:
        return {0, 255, 0};
    default:
        return {255, 255, 255};
    }
}

// Hides by opacity, so the node stays in the tree. A null node is skipped, and an unchanged
// opacity is not written again.
void showIf(kite::Node* node, bool shown)
{
    const uint8_t opacity = shown ? 255 : 0;
    if (node && node->getOpacity() != opacity)
        node->setOpacity(opacity);
}

} // namespace

// capturePanelOpen is worked out from the groups' positions, not read from a stored flag, so the
// snapshot is only as current as the layout at the time of the call.
ToolbarMode MenuBar::currentMode() const
{
    const AppState& state = *AppState::getInstance();
    ToolbarMode mode;
    mode.spectrumView = state.commonSettings.displayMode == DisplayMode::spectrum;
    mode.capturePanelOpen = isCapturePanelOpen();
    mode.runState = state.runState;
    mode.wide = isWide_;
    mode.connected = connected_;
    mode.settingsToggle = settingsToggle_;
    return mode;
}

bool MenuBar::isCapturePanelOpen() const
{
    // Before these parts exist there is nothing to measure, and the panel counts as closed.
    if (!rightGroup_ || !middleGroup_ || !pauseButton_)
        return false;
    return capturePanelOpen(rightGroup_->getPositionX(), handleButton_->getBoundingBox().getMaxX(),
                            pauseButton_->getBoundingBox().size.width, middleGroup_->getPositionX());
}

void MenuBar::applyFace(kite::ui::Button* button, ToolbarButton which, const ToolbarMode& mode)
{
    if (!button)
        return;
    const std::optional<ButtonFace> face = toolbarFace(which, mode);
    if (!face)
        return;
    button->loadTextures(face->normal, face->pressed, "");
    const bool titled = face->titleKey[0] != '\0';
    button->setTitleText(titled ? toolbarTitle(face->titleKey) : std::string());
    // An untitled Demo button, as on a wide connected bar, skips the title placement; the other
    // buttons get it even with an empty title.
    if (titled || which != ToolbarButton::Demo)
        placeTitle(button);
}

void MenuBar::updateMenuBar()
{
    if (!leftGroup_)
        return;
    const kite::Director* director = kite::Director::getInstance();
    const float vx = director->getVisibleOrigin().x;
    const float vw = director->getVisibleSize().width;
    // With a visible area from 0 to 1000 the middle is 500: a bar at x 0 gets the flyin picture,
    // one at 950 the flyout picture.
    handleImage_ = vx + 0.5f * vw > getPositionX() ? "FlyinUnselected.png" : "FlyoutUnselected.png";
    handleButton_->loadTextures(handleImage_, handleImage_, handleImage_);

    ToolbarMode mode = currentMode();
    // A view switch changes which places are empty: the bar is built anew
    // for it, after the touch that switched has been handled.
    if (statusShortfall_ > 0.0f && hasBlankFace(ToolbarButton::Trigger, mode) != builtWithBlankTrigger_ &&
        !isScheduled(rebuildKey))
        scheduleOnce([this](float) { recreateMenuBar(); }, 0.0f, rebuildKey);
    if (!mode.spectrumView) {
        // In the power view the groups go back side by side after the handle. The snapshot was
        // measured before this move, so its panel flag is cleared by hand.
        const float hbMax = handleButton_->getBoundingBox().getMaxX();
        leftGroup_->setPositionX(hbMax);
        middleGroup_->setPositionX(hbMax + leftGroup_->getContentSize().width);
        mode.capturePanelOpen = false;
    }
    updateConnectionIcon();
    applyFace(spectrumButton_, ToolbarButton::Spectrum, mode);
    applyFace(triggerButton_, ToolbarButton::Trigger, mode);
    applyFace(pauseButton_, ToolbarButton::Pause, mode);
    applyFace(demoButton_, ToolbarButton::Demo, mode);
    applyFace(switchButton_, ToolbarButton::Switch, mode);

    if (playMenuBar_) {
        const bool capture = switchButton_ && toolbarCaptureState(mode);
        replayContainer_->setOpacity(capture ? 255 : 0);
        leftGroup_->setOpacity(capture ? 0 : 255);
        // Opacity only hides the left group, so its buttons are disabled as well to keep them from
        // reacting unseen.
        for (kite::ui::Button* button : {spectrumButton_, cursorsButton_, measureButton_, triggerButton_, spacerButton_,
                                         demoButton_, settingsButton_})
            if (button)
                button->setEnabled(!capture);
    }
}

void MenuBar::updateMenuBar_(float) { updateMenuBar(); }

void MenuBar::setConnected(bool connected)
{
    if (connected == connected_)
        return;
    connected_ = connected;
    if (leftGroup_)
        updateMenuBar();
    else
        recreateMenuBar();
}

bool MenuBar::offersDemo(const AppState& state) { return !state.deviceConnected || state.instrumentAwaited; }

// ToolbarMode does not carry streaming, so no button face depends on it and the icon alone is
// updated.
void MenuBar::setStreaming(bool streaming)
{
    if (streaming == streaming_)
        return;
    streaming_ = streaming;
    updateConnectionIcon();
}

void MenuBar::setBatteryLevel(int level)
{
    if (level == batteryLevel_)
        return;
    batteryLevel_ = level;
    updateConnectionIcon();
}

void MenuBar::updateConnectionIcon()
{
    if (!connectionIcon_)
        return;
    // A connection without streaming still shows as disconnected, and the battery colour then
    // gives way to white.
    const bool shownConnected = connected_ && streaming_;
    const char* image = shownConnected ? "connectedIcon.png" : "disconnectedIcon.png";
    // The texture is set only when the picture changes. The tint below is set on each call,
    // because the battery level can change under the same picture.
    if (connectionImage_ != image) {
        connectionIcon_->setTexture(image);
        connectionImage_ = image;
    }
    connectionIcon_->setColor(shownConnected ? batteryTint(batteryLevel_) : kite::Color3B(255, 255, 255));
}

void MenuBar::showLiveIndicator() { showIf(liveText_, true); }
void MenuBar::hideLiveIndicator() { showIf(liveText_, false); }

void MenuBar::showBusyIndicator()
{
    showIf(outerWheel_, true);
    showIf(innerWheel_, true);
}

void MenuBar::hideBusyIndicator()
{
    showIf(outerWheel_, false);
    showIf(innerWheel_, false);
}

void MenuBar::slideTo(float x, float duration)
{
    if (duration > 0.0f)
        runAction(kite::MoveTo::create(duration, kite::Vec2(x, getPositionY())));
    else
        setPositionX(x);
    // A refresh still waiting from an earlier slide is dropped, so the handle's picture is chosen
    // when this slide's time is up, from the new position.
    unschedule(kRefreshKey);
    scheduleOnce([this](float dt) { updateMenuBar_(dt); }, duration, kRefreshKey);
}

// Leaves just the handle in view at the right edge: origin 0, width 1000 and a handle 50 wide give
// x 950.
void MenuBar::flyIn(bool animated)
{
    const kite::Director* director = kite::Director::getInstance();
    slideTo(director->getVisibleOrigin().x + director->getVisibleSize().width - getHandleWidth(),
            animated ? kSlideSeconds : 0.0f);
}

void MenuBar::flyOut(bool animated)
{
    slideTo(kite::Director::getInstance()->getVisibleOrigin().x, animated ? kSlideSeconds : 0.0f);
}

void MenuBar::clearButtonHighlights()
{
    for (kite::ui::Button* button :
         {spectrumButton_, cursorsButton_, measureButton_, triggerButton_, demoButton_, settingsButton_, switchButton_})
        if (button)
            button->setHighlighted(false);
}

// Returns false and leaves box untouched for an unknown menu type, a missing button or one that is
// not a child of the expected group. On success box is in world coordinates, and the highlight
// stays for clearButtonHighlights to remove.
bool MenuBar::highlightMenuButton(int menuType, kite::Rect& box)
{
    kite::ui::Button* button = nullptr;
    kite::ui::Layout* group = leftGroup_;
    switch (menuType) {
    case ToolbarHost::SpectrumMenu:
    case ToolbarHost::PowerMenu:
        button = spectrumButton_;
        break;
    case ToolbarHost::SpectrumCursors:
        button = cursorsButton_;
        break;
    case ToolbarHost::SpectrumMeasureMenu:
    case ToolbarHost::PowerMeasureMenu:
        button = measureButton_;
        break;
    case ToolbarHost::TriggerMenu:
        button = triggerButton_;
        break;
    case ToolbarHost::DemoMenu:
        button = demoButton_;
        break;
    case ToolbarHost::SettingsMenu:
        // A narrow bar opens the settings from the demo button.
        button = isWide_ ? settingsButton_ : demoButton_;
        break;
    case ToolbarHost::HistoryMenu:
        button = switchButton_;
        group = rightGroup_;
        break;
    default:
        break;
    }
    if (!button || !group || button->getParent() != group)
        return false;
    // The groups lay their buttons out when first drawn: now, for the box.
    group->forceDoLayout();
    const kite::Rect inGroup = button->getBoundingBox();
    box = kite::Rect(group->convertToWorldSpace(inGroup.origin), inGroup.size);
    button->setHighlighted(true);
    return true;
}

void MenuBar::setRunState(RunState runState)
{
    AppState& state = *AppState::getInstance();
    if (state.runState == runState)
        return;
    // The run state is held in AppState, not in the bar. It is written before the refresh because
    // currentMode reads it from there.
    state.runState = runState;
    if (leftGroup_)
        updateMenuBar();
    else
        recreateMenuBar();
}

RunState MenuBar::getRunState() const { return AppState::getInstance()->runState; }
