/*
 * Builds the toolbar and reports how far it has flown in. recreateMenuBar tears down the old bar,
 * creates the buttons, measures their images, has layoutToolbar compute widths and places, and
 * then fills a left, a middle and a right group; touches end in handlers that are given a button,
 * its group and a menu number. Nodes are retained by the bar in addition to their parents, and
 * tearDown releases them. The images must be loaded before the layout, and the layout must be
 * known before the groups are filled, so the order of the steps is fixed.
 */
#include "ui/scene/MenuBar.h"

#include "2d/Label.h"
#include "2d/LayerColor.h"
#include "2d/MoveActions.h"
#include "2d/Repeat.h"
#include "2d/RotateActions.h"
#include "2d/Sprite.h"
#include "base/Director.h"
#include "services/ListedImages.h"
#include "services/Localization.h"
#include "state/AppState.h"
#include "ui/Button.h"
#include "ui/Layout.h"
#include "ui/Text.h"
#include "ui/scene/ApplicationToolbarHost.h"
#include "ui/scene/ReplayTimeBar.h"
#include "ui/scene/SpriteOrEmpty.h"
#include "ui/scene/ToolbarLayout.h"
#include "ui/views/ViewLabels.h"

#include <new>
#include <utility>

namespace {

const kite::Color4B grey{127, 127, 127, 255};
// The share of the status area's width the live indicator may take.
constexpr float liveTextRoom = 0.9f;

// Takes a reference of the bar's own, so a node outlives its removal from its parent until drop
// gives the reference back. Null passes through unchanged.
template <typename T>
T* keep(T* node)
{
    if (node)
        node->retain();
    return node;
}

// Clearing the pointer makes a second drop harmless, which lets tearDown run before the first
// build and again in the destructor.
template <typename T>
void drop(T*& node)
{
    if (node)
        node->release();
    node = nullptr;
}

// Guards the divisions by an image's height: an empty sprite has height 0 and would give an
// infinite scale.
float heightOrOne(const kite::Node* node)
{
    const float height = node->getContentSize().height;
    return height > 0.0f ? height : 1.0f;
}

// A button's image size, or the image's listed size when the image did not
// load: a damaged image leaves a blank of its size, and the bar, whose
// widths all derive from the buttons', keeps its layout.
kite::Size imageSizeOf(kite::ui::Button* button, const char* file)
{
    // Both sides must be positive for the loaded size to count. If the image is not listed either,
    // this unusable size is returned after all.
    const kite::Size loaded = button->getVirtualRendererSize();
    if (loaded.width > 0.0f && loaded.height > 0.0f)
        return loaded;
    const ListedImage* listed = findListedImage(file);
    return listed ? kite::Size(static_cast<float>(listed->width), static_cast<float>(listed->height)) : loaded;
}

// One turn takes the given seconds, and the sign of the degrees sets the direction; the two wheels
// get opposite signs and different times, so they turn against each other.
void spinForever(kite::Sprite* wheel, float seconds, float degrees)
{
    wheel->runAction(kite::RepeatForever::create(kite::RotateBy::create(seconds, degrees)));
}

} // namespace

// Returns an autoreleased bar, or null when allocation or init fails; deleting a null pointer does
// nothing, so both failures share one path.
MenuBar* MenuBar::create(int deviceClass)
{
    auto* bar = new (std::nothrow) MenuBar;
    if (bar && bar->init(deviceClass)) {
        bar->autorelease();
        return bar;
    }
    delete bar;
    return nullptr;
}

bool MenuBar::init(int deviceClass)
{
    if (!kite::Layer::init())
        return false;
    _deviceClass = deviceClass;
    _host = &ApplicationToolbarHost::instance();
    // Comes last because the build reads the content size, which the layer's own init must have
    // set up.
    recreateMenuBar();
    return true;
}

MenuBar::~MenuBar() { tearDown(); }

// Detaches the top-level nodes first and then releases the bar's references. The buttons need no
// detaching of their own, since they go with their group. Members that were never created, such as
// the spacer of a narrow bar, are null and skipped.
void MenuBar::tearDown()
{
    if (_handleButton)
        _handleButton->removeFromParentAndCleanup(true);
    for (kite::Node* node : {static_cast<kite::Node*>(_leftGroup), static_cast<kite::Node*>(_middleGroup),
                             static_cast<kite::Node*>(_rightGroup), static_cast<kite::Node*>(_rightBacking)})
        if (node)
            node->removeFromParentAndCleanup(true);
    drop(_leftGroup);
    drop(_middleGroup);
    drop(_rightGroup);
    drop(_handleButton);
    drop(_spectrumButton);
    drop(_cursorsButton);
    drop(_measureButton);
    drop(_triggerButton);
    drop(_spacerButton);
    drop(_demoButton);
    drop(_settingsButton);
    drop(_pauseButton);
    drop(_switchButton);
    drop(_statusButton);
    drop(_outerWheel);
    drop(_innerWheel);
    drop(_connectionIcon);
    drop(_liveText);
    drop(_replayContainer);
    drop(_playMenuBar);
    drop(_rightBacking);
}

// The title is rendered at twice the size and scaled by half, so a size of 12 uses a 24 font drawn
// at 12. The colour's alpha is ignored. The result is the title label the button had on entry,
// which callers should not take for the current one.
kite::Label* MenuBar::setButtonTitle(kite::ui::Button* button, const std::string& text, const std::string& fontFile,
                                     const kite::Color4B& colour, float size)
{
    kite::Label* before = button->getTitleRenderer();
    button->setTitleText(text);
    button->setTitleFontName(fontFile);
    button->setTitleFontSize(2.0f * size);
    button->setTitleColor(kite::Color3B(colour.r, colour.g, colour.b));
    if (kite::Label* title = button->getTitleRenderer())
        title->setScale(0.5f);
    placeTitle(button);
    return before;
}

// Centres the title across the button at a quarter of its height, so 80 by 60 gives (40, 15). It
// depends on the content size and has to be repeated after each resize.
void MenuBar::placeTitle(kite::ui::Button* button)
{
    if (kite::Label* title = button->getTitleRenderer()) {
        const kite::Size size = button->getContentSize();
        title->setPosition({0.5f * size.width, 0.25f * size.height});
    }
}

kite::ui::Button* MenuBar::makeIconButton(ToolbarPart part, const char* pressed, const char* titleKey)
{
    kite::ui::Button* button = keep(kite::ui::Button::create(toolbarImage(part), pressed, ""));
    // Lets placeButton impose the size from the layout instead of the button following its image.
    button->ignoreContentAdaptWithSize(false);
    setButtonTitle(button, localize(titleKey), boldFontFile, grey, getContentSize().height / 5.0f);
    return button;
}

// Only the rectangle's size is used: the groups are horizontal layouts, so a button's place
// follows from the order of adding. The title is placed last because it needs the new size.
void MenuBar::placeButton(kite::ui::Layout* group, kite::ui::Button* button, const kite::Rect& rect)
{
    button->setContentSize(rect.size);
    group->addChild(button);
    placeTitle(button);
}

// For buttons whose menu does not depend on the display mode. The button and group are captured as
// they are now, so this must be called again for the new ones after a rebuild.
void MenuBar::attachMenuHandler(kite::ui::Button* button, kite::ui::Layout* group, int menuType)
{
    button->addTouchEventListener([this, button, group, menuType](kite::Ref*, kite::ui::Widget::TouchEventType type) {
        if (type == kite::ui::Widget::TouchEventType::ENDED)
            onMenuButton(button, group, menuType);
    });
}

// Also serves as the rebuild, since it starts with tearDown. All sizes derive from the bar's
// content size and the images, so a change of either calls for a new run.
void MenuBar::recreateMenuBar()
{
    using enum ToolbarPart;
    tearDown();
    const float H = getContentSize().height;

    _handleImage = toolbarImage(handle);
    _handleButton = keep(kite::ui::Button::create(_handleImage, "", ""));
    _handleButton->ignoreContentAdaptWithSize(false);
    _handleButton->setAnchorPoint({0.0f, 0.0f});
    _handleButton->setPosition({0.0f, 0.0f});
    // The handle is at 1, the black backing at 2 and the right group at 3, so whatever passes
    // beneath the right group is hidden by the backing.
    _handleButton->setLocalZOrder(1);
    // The gesture listener added below handles the touches in place of the button itself; the
    // pause button is set up the same way.
    _handleButton->setTouchEnabled(false);
    addChild(_handleButton);
    addGestureListener(_handleButton, false);

    for (kite::ui::Layout** group : {&_leftGroup, &_middleGroup, &_rightGroup}) {
        *group = keep(kite::ui::Layout::create());
        (*group)->setLayoutType(kite::ui::Layout::Type::HORIZONTAL);
        addChild(*group);
    }

    _spectrumButton = makeIconButton(spectrum, "SpectrumIconSelected.png", "MENU_BAR_SPECTRUM_BUTTON");
    _cursorsButton = makeIconButton(cursors, "CursorIconSelected.png", "MENU_BAR_CURSORS_BUTTON");
    _measureButton = makeIconButton(measure, "MeasureIconSelected.png", "MENU_BAR_MEASURE_BUTTON");
    _triggerButton = makeIconButton(trigger, "TriggerIconSelected.png", "MENU_BAR_TRIGGER_BUTTON");
    _demoButton = makeIconButton(demo, "DemoIconSelected.png", "MENU_BAR_DEMO_BUTTON");
    _settingsButton = makeIconButton(settings, "SettingsIconSelected.png", "MENU_BAR_SETTINGS_BUTTON");
    _pauseButton = makeIconButton(pause, "PauseIconSelected.png", "MENU_BAR_PAUSE_BUTTON");
    _switchButton = makeIconButton(switchButton, "QuenlowIconSelected.png", "MENU_BAR_SWITCH_BUTTON");
    // The same image serves for both states, so pressing the status area does not change its look.
    _statusButton = keep(kite::ui::Button::create(toolbarImage(status), toolbarImage(status), ""));
    _statusButton->ignoreContentAdaptWithSize(false);
    _connectionImage = connectionIconImage;
    _connectionIcon = keep(spriteOrEmpty(connectionIconImage));

    // The layout from the images as they loaded, so a damaged one keeps
    // its listed size and the bar its layout.
    ToolbarImages images;
    // The spacer button does not exist yet, as it is made only once the layout has chosen a wide
    // bar; the status button is measured in its place.
    const std::pair<ToolbarPart, kite::ui::Button*> buttons[] = {
        {handle, _handleButton},       {spectrum, _spectrumButton}, {cursors, _cursorsButton},
        {measure, _measureButton},     {trigger, _triggerButton},   {spacer, _statusButton},
        {demo, _demoButton},           {settings, _settingsButton}, {pause, _pauseButton},
        {switchButton, _switchButton}, {status, _statusButton}};
    for (const auto& [part, button] : buttons)
        images.of(part) = imageSizeOf(button, toolbarImage(part));
    images.connectionIcon = _connectionIcon->getContentSize();
    // A view switch changes which places are empty: updateMenuBar builds
    // the bar anew where that changes what a narrow bar gave up.
    _builtWithBlankTrigger = hasBlankFace(ToolbarButton::Trigger, currentMode());
    const ToolbarLayout layout = layoutToolbar(getContentSize(), images, _isWide,
                                               _builtWithBlankTrigger ? TriggerPlace::empty : TriggerPlace::shown);
    // The previous width class went into layoutToolbar and its answer replaces it here, so the
    // choice carries over to the next rebuild.
    _isWide = layout.wide;
    _statusShortfall = layout.statusShortfall;
    _leftWidth = layout.leftWidth;
    _handleButton->setContentSize(layout.rect(handle).size);

    // The display mode is read when the touch ends, not when the bar is built, so the button opens
    // the right menu after a mode switch without a new listener.
    _spectrumButton->addTouchEventListener([this](kite::Ref*, kite::ui::Widget::TouchEventType type) {
        if (type == kite::ui::Widget::TouchEventType::ENDED) {
            const bool spectrumView = AppState::getInstance()->commonSettings.displayMode == DisplayMode::spectrum;
            onMenuButton(_spectrumButton, _leftGroup,
                         spectrumView ? ToolbarHost::SpectrumMenu : ToolbarHost::PowerMenu);
        }
    });

    // The scale has to be set before buildStatusArea, which places the wheels and the text by the
    // icon's scaled bounds.
    _connectionIcon->setScale(layout.iconScale);
    _liveText = keep(kite::ui::Text::create(localize("MENU_BAR_LIVE_TEXT"), boldFontFile, H / 5.0f));
    _liveText->setTextColor(grey);
    _outerWheel = keep(spriteOrEmpty("OuterWheel.png"));
    _innerWheel = keep(spriteOrEmpty("InnerWheel.png"));
    // Brings each wheel to a fifth of the bar's height whatever its image size: a height of 60 and
    // a 48 high image give 12 / 48 = 0.25.
    for (kite::Sprite* wheel : {_outerWheel, _innerWheel})
        wheel->setScale((H / 5.0f) / heightOrOne(wheel));
    spinForever(_outerWheel, 1.5f, 360.0f);
    spinForever(_innerWheel, 2.0f, -360.0f);

    attachMenuHandler(_cursorsButton, _leftGroup, ToolbarHost::SpectrumCursors);
    _measureButton->addTouchEventListener([this](kite::Ref*, kite::ui::Widget::TouchEventType type) {
        if (type == kite::ui::Widget::TouchEventType::ENDED) {
            const bool spectrumView = AppState::getInstance()->commonSettings.displayMode == DisplayMode::spectrum;
            onMenuButton(_measureButton, _leftGroup,
                         spectrumView ? ToolbarHost::SpectrumMeasureMenu : ToolbarHost::PowerMeasureMenu);
        }
    });
    // In spectrum mode the touch is ignored.
    _triggerButton->addTouchEventListener([this](kite::Ref*, kite::ui::Widget::TouchEventType type) {
        if (type == kite::ui::Widget::TouchEventType::ENDED &&
            AppState::getInstance()->commonSettings.displayMode != DisplayMode::spectrum)
            onMenuButton(_triggerButton, _leftGroup, ToolbarHost::TriggerMenu);
    });
    // A wide bar has a spacer and separate demo and settings buttons. A narrow one gives up the
    // settings button, and the demo button's listener passes every touch phase on to a shared
    // handler instead of just the end.
    if (_isWide) {
        _spacerButton = keep(kite::ui::Button::create(toolbarImage(spacer), "", ""));
        _spacerButton->ignoreContentAdaptWithSize(false);
        _spacerButton->setEnabled(false);
        _demoButton->addTouchEventListener([this](kite::Ref*, kite::ui::Widget::TouchEventType type) {
            if (type == kite::ui::Widget::TouchEventType::ENDED && !AppState::getInstance()->deviceConnected)
                onMenuButton(_demoButton, _leftGroup, ToolbarHost::DemoMenu);
        });
        attachMenuHandler(_settingsButton, _leftGroup, ToolbarHost::SettingsMenu);
    } else {
        drop(_settingsButton);
        _demoButton->addTouchEventListener(
            [this](kite::Ref*, kite::ui::Widget::TouchEventType type) { onDemoSettingsTouch(static_cast<int>(type)); });
    }
    // The order here is the order on screen from left to right. In a narrow bar the spacer and
    // settings entries are null, so the layout must not report those parts, because placeButton
    // uses the button unchecked.
    const std::pair<ToolbarPart, kite::ui::Button*> leftButtons[] = {
        {spectrum, _spectrumButton}, {cursors, _cursorsButton}, {measure, _measureButton},  {trigger, _triggerButton},
        {spacer, _spacerButton},     {demo, _demoButton},       {settings, _settingsButton}};
    for (const auto& [part, button] : leftButtons)
        if (layout.has(part))
            placeButton(_leftGroup, button, layout.rect(part));

    placeButton(_middleGroup, _pauseButton, layout.rect(pause));
    _pauseButton->setTouchEnabled(false);
    addGestureListener(_pauseButton, true);
    const float W = getContentSize().width;
    _replayContainer = keep(kite::ui::Widget::create());
    _playMenuBar = keep(PlayMenuBar::create());
    if (_playMenuBar) {
        // A provisional width; the real one, _leftWidth, is set after updateMenuBar further down.
        _playMenuBar->setContentSize({0.5f * W, H});
        _playMenuBar->setPosition({0.0f, 0.0f});
        _replayContainer->addChild(_playMenuBar);
    }
    _replayContainer->ignoreContentAdaptWithSize(false);
    // Lets one opacity set on the container fade the play bar inside it.
    _replayContainer->setCascadeOpacityEnabled(true);
    _replayContainer->setContentSize({0.5f * W, H});
    _middleGroup->addChild(_replayContainer);

    // Added before the status area, so it stands to its left; the group's width R is the sum of
    // the two.
    placeButton(_rightGroup, _switchButton, layout.rect(switchButton));
    _switchButton->addTouchEventListener([this](kite::Ref*, kite::ui::Widget::TouchEventType type) {
        if (type == kite::ui::Widget::TouchEventType::ENDED)
            onSwitchButton();
    });
    buildStatusArea(layout.rect(status).size);

    // Called once the buttons are in place and _builtWithBlankTrigger holds the current state,
    // which decides whether the bar must be rebuilt. The right backing is still null at this
    // point.
    updateMenuBar();

    const float R = layout.rect(switchButton).size.width + layout.rect(status).size.width;
    if (_playMenuBar) {
        _playMenuBar->setContentSize({_leftWidth, H});
        _playMenuBar->setNeedsLayout();
    }
    _replayContainer->setContentSize({_leftWidth, H});
    struct Placement {
        kite::ui::Layout* group;
        float width;
        float x;
    };
    // Each group starts where its first button lies in the layout. The middle group is only as
    // wide as the pause button, although the replay container in it is as wide as the left group.
    for (const Placement& p : {Placement{_leftGroup, _leftWidth, layout.rect(spectrum).getMinX()},
                               Placement{_middleGroup, layout.rect(pause).size.width, layout.rect(pause).getMinX()},
                               Placement{_rightGroup, R, layout.rect(switchButton).getMinX()}}) {
        p.group->setContentSize({p.width, H});
        // With the anchor in the lower left corner and honoured, the positions below are the
        // groups' left edges.
        p.group->setIgnoreAnchorPointForPosition(false);
        p.group->setAnchorPoint({0.0f, 0.0f});
        p.group->setPosition({p.x, 0.0f});
        p.group->setCascadeOpacityEnabled(true);
    }
    _rightGroup->setLocalZOrder(3);
    // Opaque black with the size and x position of the right group.
    _rightBacking = keep(kite::LayerColor::create(kite::Color4B(0, 0, 0, 255), R, H));
    _rightBacking->setLocalZOrder(2);
    _rightBacking->setPosition({layout.rect(switchButton).getMinX(), 0.0f});
    addChild(_rightBacking);
}

void MenuBar::buildStatusArea(const kite::Size& size)
{
    const float width = size.width;
    const float h = size.height;
    _statusButton->setContentSize(size);
    _connectionIcon->setPosition({width / 2.0f, h / 2.0f});
    _statusButton->addChild(_connectionIcon);
    // Read after the icon has been scaled and placed, as everything below depends on these bounds.
    // In an area 60 high with the icon from 20 to 40, the wheels are centred at 10 and the text at
    // 50, each midway between the icon and the edge.
    const kite::Rect icon = _connectionIcon->getBoundingBox();
    for (kite::Sprite* wheel : {_outerWheel, _innerWheel}) {
        wheel->setPosition({width / 2.0f, icon.getMinY() / 2.0f});
        _statusButton->addChild(wheel);
    }
    _liveText->setPosition({width / 2.0f, (h + icon.getMaxY()) / 2.0f});
    // A glyph's ink may reach past its advance (the voiced mark of "ブ"):
    // the text keeps a margin inside the status area's edges.
    const float room = width * liveTextRoom;
    // The text is only ever shrunk: with a room of 90, a width of 120 gives a scale of 0.75, while
    // a width of 80 stays as it is.
    const float liveWidth = _liveText->getBoundingBox().size.width;
    if (liveWidth > room && liveWidth > 0.0f)
        _liveText->setScale(room / liveWidth);
    _statusButton->addChild(_liveText);
    _rightGroup->addChild(_statusButton);
    _statusButton->addTouchEventListener([this](kite::Ref*, kite::ui::Widget::TouchEventType type) {
        if (type == kite::ui::Widget::TouchEventType::ENDED)
            onStatusButton();
    });
}

// 0 while there is no handle, that is, before the first build and after tearDown.
float MenuBar::getHandleWidth() const { return _handleButton ? _handleButton->getBoundingBox().size.width : 0.0f; }

// 100 when the bar's left edge is at the visible left edge, 0 when just the handle fits on screen.
// With a visible width of 1000, an origin of 0 and a handle of 100, the travel is 900, so x = 450
// gives 50. The result is not clamped: a bar beyond either end gives values outside 0 to 100.
float MenuBar::getFlyPercent() const
{
    const kite::Director* director = kite::Director::getInstance();
    const float vx = director->getVisibleOrigin().x;
    const float vw = director->getVisibleSize().width;
    const float travel = vw - getHandleWidth();
    // A window no wider than the handle leaves the bar nowhere to fly: open.
    if (!(travel > 0.0f))
        return 100.0f;
    return 100.0f - 100.0f * (getPositionX() - vx) / travel;
}
