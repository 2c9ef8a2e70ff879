/*
 * Keeps the built toolbar in step with the application's state and with its own position. The
 * setters store a changed value and then refresh what depends on it; a full refresh gathers the
 * mode from AppState and the bar's fields and picks the button faces from it. A slide schedules
 * the same refresh for its end, because the handle's image depends on where the bar stands. A
 * change of connection or run state that arrives before the bar is built builds it instead.
 */
#include "ui/scene/MenuBar.h"

#include "2d/MoveActions.h"
#include "2d/Sprite.h"
#include "base/Director.h"
#include "services/Localization.h"
#include "state/AppState.h"
#include "ui/Button.h"
#include "ui/Layout.h"
#include "ui/Text.h"
#include "ui/scene/ReplayTimeBar.h"

namespace {

// Levels 1 and 2 are red, 3 yellow and 4 green; any other level, including the initial 0, gives
// white.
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

// Hides through opacity, so the node keeps its place and its visible flag. A null node is ignored,
// which lets callers run before the bar is built.
void showIf(kite::Node* node, bool shown)
{
    const uint8_t opacity = shown ? 255 : 0;
    if (node && node->getOpacity() != opacity)
        node->setOpacity(opacity);
}

} // namespace

ToolbarMode MenuBar::currentMode() const
{
    const AppState& state = *AppState::getInstance();
    ToolbarMode mode;
    mode.spectrumView = state.commonSettings.displayMode == DisplayMode::spectrum;
    mode.capturePanelOpen = isCapturePanelOpen();
    mode.runState = state.runState;
    mode.wide = _isWide;
    mode.connected = _connected;
    mode.settingsToggle = _settingsToggle;
    return mode;
}

// Worked out from where the groups and buttons stand, not from a stored flag, so moving a group
// changes the answer. Before the bar is built it is false.
bool MenuBar::isCapturePanelOpen() const
{
    if (!_rightGroup || !_middleGroup || !_pauseButton)
        return false;
    return capturePanelOpen(_rightGroup->getPositionX(), _handleButton->getBoundingBox().getMaxX(),
                            _pauseButton->getBoundingBox().size.width, _middleGroup->getPositionX());
}

void MenuBar::applyFace(kite::ui::Button* button, ToolbarButton which, const ToolbarMode& mode)
{
    if (!button)
        return;
    // No face for this button in this mode means it keeps the images and title it has.
    const std::optional<ButtonFace> face = toolbarFace(which, mode);
    if (!face)
        return;
    button->loadTextures(face->normal, face->pressed, "");
    const bool titled = face->titleKey[0] != '\0';
    button->setTitleText(titled ? localize(face->titleKey) : std::string());
    // A Demo button without a title is left as it is; the other buttons have their title placed
    // again even when it is empty.
    if (titled || which != ToolbarButton::Demo)
        placeTitle(button);
}

void MenuBar::updateMenuBar()
{
    if (!_leftGroup)
        return;
    const kite::Director* director = kite::Director::getInstance();
    const float vx = director->getVisibleOrigin().x;
    const float vw = director->getVisibleSize().width;
    // The bar's left edge is compared with the middle of the visible area: with origin 0 and width
    // 1000, a bar at x = 0 gets the fly-in image and one at x = 950 the fly-out image.
    _handleImage = vx + 0.5f * vw > getPositionX() ? "FlyinUnselected.png" : "FlyoutUnselected.png";
    _handleButton->loadTextures(_handleImage, _handleImage, _handleImage);

    ToolbarMode mode = currentMode();
    // A view switch changes which places are empty: the bar is built anew
    // for it, after the touch that switched has been handled.
    if (_statusShortfall > 0.0f && hasBlankFace(ToolbarButton::Trigger, mode) != _builtWithBlankTrigger &&
        !isScheduled(rebuildKey))
        scheduleOnce([this](float) { recreateMenuBar(); }, 0.0f, rebuildKey);
    // Outside the spectrum view the groups go back beside the handle. The mode was read before
    // this move, so its panel flag has to be cleared by hand or the faces below would follow the
    // old positions.
    if (!mode.spectrumView) {
        const float hbMax = _handleButton->getBoundingBox().getMaxX();
        _leftGroup->setPositionX(hbMax);
        _middleGroup->setPositionX(hbMax + _leftGroup->getContentSize().width);
        mode.capturePanelOpen = false;
    }
    updateConnectionIcon();
    applyFace(_spectrumButton, ToolbarButton::Spectrum, mode);
    applyFace(_triggerButton, ToolbarButton::Trigger, mode);
    applyFace(_pauseButton, ToolbarButton::Pause, mode);
    applyFace(_demoButton, ToolbarButton::Demo, mode);
    applyFace(_switchButton, ToolbarButton::Switch, mode);

    // Opacity only hides the left group, so its buttons are disabled as well while the replay bar
    // is shown in their place.
    if (_playMenuBar) {
        const bool capture = _switchButton && toolbarCaptureState(mode);
        _replayContainer->setOpacity(capture ? 255 : 0);
        _leftGroup->setOpacity(capture ? 0 : 255);
        for (kite::ui::Button* button : {_spectrumButton, _cursorsButton, _measureButton, _triggerButton, _spacerButton,
                                         _demoButton, _settingsButton})
            if (button)
                button->setEnabled(!capture);
    }
}

void MenuBar::_updateMenuBar(float) { updateMenuBar(); }

void MenuBar::setConnected(bool connected)
{
    if (connected == _connected)
        return;
    // Stored before the refresh or the build, since both may read it.
    _connected = connected;
    if (_leftGroup)
        updateMenuBar();
    else
        recreateMenuBar();
}

void MenuBar::setBatteryLevel(int level)
{
    if (level == _batteryLevel)
        return;
    // Kept even while disconnected or without an icon; the next icon update picks it up.
    _batteryLevel = level;
    updateConnectionIcon();
}

void MenuBar::updateConnectionIcon()
{
    if (!_connectionIcon)
        return;
    const char* image = _connected ? "connectedIcon.png" : "disconnectedIcon.png";
    // The texture is loaded only when the image name changes, but the colour is set on each call
    // because the battery level can change under the same image.
    if (_connectionImage != image) {
        _connectionIcon->setTexture(image);
        _connectionImage = image;
    }
    _connectionIcon->setColor(_connected ? batteryTint(_batteryLevel) : kite::Color3B(255, 255, 255));
}

void MenuBar::showLiveIndicator() { showIf(_liveText, true); }
void MenuBar::hideLiveIndicator() { showIf(_liveText, false); }

void MenuBar::showBusyIndicator()
{
    showIf(_outerWheel, true);
    showIf(_innerWheel, true);
}

void MenuBar::hideBusyIndicator()
{
    showIf(_outerWheel, false);
    showIf(_innerWheel, false);
}

void MenuBar::slideTo(float x, float duration)
{
    if (duration > 0.0f)
        runAction(kite::MoveTo::create(duration, kite::Vec2(x, getPositionY())));
    else
        setPositionX(x);
    // Drops the refresh still waiting from an earlier slide, so that the handle's image is chosen
    // after this one. An unanimated move goes through the timer too, with a duration of 0.
    unschedule(kRefreshKey);
    scheduleOnce([this](float dt) { _updateMenuBar(dt); }, duration, kRefreshKey);
}

// Leaves only the handle in view: with origin 0, visible width 1000 and a handle 50 wide, the bar
// goes to x = 950. flyOut() brings its left edge back to the visible origin.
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
         {_spectrumButton, _cursorsButton, _measureButton, _triggerButton, _demoButton, _settingsButton, _switchButton})
        if (button)
            button->setHighlighted(false);
}

void MenuBar::setRunState(RunState runState)
{
    AppState& state = *AppState::getInstance();
    if (state.runState == runState)
        return;
    // The run state lives in AppState, not in the bar, and must be written first because
    // currentMode() reads it back from there.
    state.runState = runState;
    if (_leftGroup)
        updateMenuBar();
    else
        recreateMenuBar();
}

RunState MenuBar::getRunState() const { return AppState::getInstance()->runState; }
