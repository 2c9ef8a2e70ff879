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
#include "ui/views/ViewLabels.h"

#include <algorithm>
#include <new>

namespace {

const kite::Color4B grey{127, 127, 127, 255};
// The share of the status area's width the live indicator may take.
constexpr float liveTextRoom = 0.9f;

template <typename T>
T* keep(T* node)
{
    if (node)
        node->retain();
    return node;
}

template <typename T>
void drop(T*& node)
{
    if (node)
        node->release();
    node = nullptr;
}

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
    const kite::Size loaded = button->getVirtualRendererSize();
    if (loaded.width > 0.0f && loaded.height > 0.0f)
        return loaded;
    const ListedImage* listed = findListedImage(file);
    return listed ? kite::Size(static_cast<float>(listed->width), static_cast<float>(listed->height)) : loaded;
}

void spinForever(kite::Sprite* wheel, float seconds, float degrees)
{
    wheel->runAction(kite::RepeatForever::create(kite::RotateBy::create(seconds, degrees)));
}

} // namespace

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
    recreateMenuBar();
    return true;
}

MenuBar::~MenuBar()
{
    tearDown();
}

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

void MenuBar::placeTitle(kite::ui::Button* button)
{
    if (kite::Label* title = button->getTitleRenderer()) {
        const kite::Size size = button->getContentSize();
        title->setPosition({0.5f * size.width, 0.25f * size.height});
    }
}

kite::ui::Button* MenuBar::makeIconButton(kite::ui::Layout* group, const char* normal, const char* pressed,
                                          const char* titleKey)
{
    kite::ui::Button* button = keep(kite::ui::Button::create(normal, pressed, ""));
    button->ignoreContentAdaptWithSize(false);
    button->setContentSize(imageSizeOf(button, normal) * _scale);
    group->addChild(button);
    const float height = getContentSize().height;
    setButtonTitle(button, localize(titleKey), boldFontFile, grey, height / 5.0f);
    return button;
}

void MenuBar::attachMenuHandler(kite::ui::Button* button, kite::ui::Layout* group, int menuType)
{
    button->addTouchEventListener([this, button, group, menuType](kite::Ref*, kite::ui::Widget::TouchEventType type) {
        if (type == kite::ui::Widget::TouchEventType::ENDED)
            onMenuButton(button, group, menuType);
    });
}

void MenuBar::recreateMenuBar()
{
    tearDown();
    const float W = getContentSize().width;
    const float H = getContentSize().height;

    _handleButton = keep(kite::ui::Button::create("FlyinUnselected.png", "", ""));
    _handleImage = "FlyinUnselected.png";
    const kite::Size handleSize = imageSizeOf(_handleButton, _handleImage.c_str());
    _scale = handleSize.height > 0.0f ? H / handleSize.height : 1.0f;
    _handleButton->ignoreContentAdaptWithSize(false);
    _handleButton->setContentSize(handleSize * _scale);
    _handleButton->setAnchorPoint({0.0f, 0.0f});
    _handleButton->setPosition({0.0f, 0.0f});
    _handleButton->setLocalZOrder(1);
    _handleButton->setTouchEnabled(false);
    addChild(_handleButton);
    addGestureListener(_handleButton, false);

    for (kite::ui::Layout** group : {&_leftGroup, &_middleGroup, &_rightGroup}) {
        *group = keep(kite::ui::Layout::create());
        (*group)->setLayoutType(kite::ui::Layout::Type::HORIZONTAL);
        addChild(*group);
    }

    _spectrumButton = makeIconButton(_leftGroup, "SpectrumIconUnselected.png", "SpectrumIconSelected.png",
                                     "MENU_BAR_SPECTRUM_BUTTON");
    _spectrumButton->addTouchEventListener([this](kite::Ref*, kite::ui::Widget::TouchEventType type) {
        if (type == kite::ui::Widget::TouchEventType::ENDED) {
            const bool spectrumView = AppState::getInstance()->commonSettings.displayMode == DisplayMode::spectrum;
            onMenuButton(_spectrumButton, _leftGroup, spectrumView ? ToolbarHost::SpectrumMenu : ToolbarHost::PowerMenu);
        }
    });

    _connectionIcon = keep(spriteOrEmpty("connectedIcon.png"));
    _connectionImage = "connectedIcon.png";
    const float iconScale = 0.25f * H / heightOrOne(_connectionIcon);
    _connectionIcon->setScale(iconScale);
    _liveText = keep(kite::ui::Text::create(localize("MENU_BAR_LIVE_TEXT"), boldFontFile, H / 5.0f));
    _liveText->setTextColor(grey);
    _outerWheel = keep(spriteOrEmpty("OuterWheel.png"));
    _innerWheel = keep(spriteOrEmpty("InnerWheel.png"));
    for (kite::Sprite* wheel : {_outerWheel, _innerWheel})
        wheel->setScale((H / 5.0f) / heightOrOne(wheel));
    spinForever(_outerWheel, 1.5f, 360.0f);
    spinForever(_innerWheel, 2.0f, -360.0f);

    const float handleWidth = _handleButton->getBoundingBox().size.width;
    const float spectrumWidth = _spectrumButton->getBoundingBox().size.width;
    const float T = handleWidth + 8.0f * spectrumWidth + 1.5f * iconScale * _connectionIcon->getContentSize().width;
    if (W >= T)
        _isWide = true;

    _cursorsButton =
        makeIconButton(_leftGroup, "CursorIconUnselected.png", "CursorIconSelected.png", "MENU_BAR_CURSORS_BUTTON");
    attachMenuHandler(_cursorsButton, _leftGroup, ToolbarHost::SpectrumCursors);
    _measureButton =
        makeIconButton(_leftGroup, "MeasureIconUnselected.png", "MeasureIconSelected.png", "MENU_BAR_MEASURE_BUTTON");
    _measureButton->addTouchEventListener([this](kite::Ref*, kite::ui::Widget::TouchEventType type) {
        if (type == kite::ui::Widget::TouchEventType::ENDED) {
            const bool spectrumView = AppState::getInstance()->commonSettings.displayMode == DisplayMode::spectrum;
            onMenuButton(_measureButton, _leftGroup,
                         spectrumView ? ToolbarHost::SpectrumMeasureMenu : ToolbarHost::PowerMeasureMenu);
        }
    });
    _triggerButton =
        makeIconButton(_leftGroup, "TriggerIconUnselected.png", "TriggerIconSelected.png", "MENU_BAR_TRIGGER_BUTTON");
    _triggerButton->addTouchEventListener([this](kite::Ref*, kite::ui::Widget::TouchEventType type) {
        if (type == kite::ui::Widget::TouchEventType::ENDED && AppState::getInstance()->commonSettings.displayMode != DisplayMode::spectrum)
            onMenuButton(_triggerButton, _leftGroup, ToolbarHost::TriggerMenu);
    });
    if (_isWide) {
        _spacerButton = keep(kite::ui::Button::create("BlankIcon.png", "", ""));
        _spacerButton->ignoreContentAdaptWithSize(false);
        // A bar made wide once stays so, also when rebuilt narrower than T.
        _spacerButton->setContentSize(
            {std::max(0.0f, W - T), _spacerButton->getVirtualRendererSize().height * _scale});
        _spacerButton->setEnabled(false);
        _leftGroup->addChild(_spacerButton);
    }
    _demoButton = makeIconButton(_leftGroup, "DemoIconUnselected.png", "DemoIconSelected.png", "MENU_BAR_DEMO_BUTTON");
    if (_isWide) {
        _demoButton->addTouchEventListener([this](kite::Ref*, kite::ui::Widget::TouchEventType type) {
            if (type == kite::ui::Widget::TouchEventType::ENDED && !AppState::getInstance()->deviceConnected)
                onMenuButton(_demoButton, _leftGroup, ToolbarHost::DemoMenu);
        });
        _settingsButton = makeIconButton(_leftGroup, "SettingsIconUnselected.png", "SettingsIconSelected.png",
                                         "MENU_BAR_SETTINGS_BUTTON");
        attachMenuHandler(_settingsButton, _leftGroup, ToolbarHost::SettingsMenu);
    } else {
        _demoButton->addTouchEventListener([this](kite::Ref*, kite::ui::Widget::TouchEventType type) {
            onDemoSettingsTouch(static_cast<int>(type));
        });
    }
    _leftWidth = 0.0f;
    for (kite::ui::Button* button : {_spectrumButton, _cursorsButton, _measureButton, _triggerButton, _spacerButton,
                                     _demoButton, _settingsButton})
        if (button)
            _leftWidth += button->getBoundingBox().size.width;

    _pauseButton = makeIconButton(_middleGroup, "PauseIconUnselected.png", "PauseIconSelected.png",
                                  "MENU_BAR_PAUSE_BUTTON");
    _pauseButton->setTouchEnabled(false);
    addGestureListener(_pauseButton, true);
    const float P = _pauseButton->getBoundingBox().size.width;
    _replayContainer = keep(kite::ui::Widget::create());
    _playMenuBar = keep(PlayMenuBar::create());
    if (_playMenuBar) {
        _playMenuBar->setContentSize({0.5f * W, H});
        _playMenuBar->setPosition({0.0f, 0.0f});
        _replayContainer->addChild(_playMenuBar);
    }
    _replayContainer->ignoreContentAdaptWithSize(false);
    _replayContainer->setCascadeOpacityEnabled(true);
    _replayContainer->setContentSize({0.5f * W, H});
    _middleGroup->addChild(_replayContainer);

    _switchButton = makeIconButton(_rightGroup, "QuenlowIconUnselected.png", "QuenlowIconSelected.png",
                                   "MENU_BAR_SWITCH_BUTTON");
    _switchButton->addTouchEventListener([this](kite::Ref*, kite::ui::Widget::TouchEventType type) {
        if (type == kite::ui::Widget::TouchEventType::ENDED)
            onSwitchButton();
    });
    const float S = _switchButton->getBoundingBox().size.width;
    // A narrower window takes the empty room first: the spacer (already
    // only what is left over T), then the Trigger button's place where it
    // shows no face (the spectrum view). The status area shrinks only
    // after them.
    const float statusNatural = T - handleWidth - 6.0f * spectrumWidth - P - S;
    _statusShortfall = std::max(0.0f, statusNatural - (W - (_leftWidth + P + S) - handleWidth));
    _builtWithBlankTrigger = hasBlankFace(ToolbarButton::Trigger, currentMode());
    if (_statusShortfall > 0.0f && _builtWithBlankTrigger) {
        const kite::Size trigger = _triggerButton->getContentSize();
        const float taken = std::min(_statusShortfall, trigger.width);
        _triggerButton->setContentSize({trigger.width - taken, trigger.height});
        _leftGroup->forceDoLayout();
        _leftWidth -= taken;
    }
    // What is left of a narrow window; none rather than a negative width,
    // which would mirror the live text it is scaled to.
    buildStatusArea(std::max(0.0f, W - (_leftWidth + P + S) - handleWidth));

    updateMenuBar();

    const float statusWidth = _statusButton->getContentSize().width;
    const float R = S + statusWidth;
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
    for (const Placement& p : {Placement{_leftGroup, _leftWidth, handleWidth},
                               Placement{_middleGroup, P, handleWidth + _leftWidth},
                               Placement{_rightGroup, R, handleWidth + _leftWidth + P}}) {
        p.group->setContentSize({p.width, H});
        p.group->setIgnoreAnchorPointForPosition(false);
        p.group->setAnchorPoint({0.0f, 0.0f});
        p.group->setPosition({p.x, 0.0f});
        p.group->setCascadeOpacityEnabled(true);
    }
    _rightGroup->setLocalZOrder(3);
    _rightBacking = keep(kite::LayerColor::create(kite::Color4B(0, 0, 0, 255), R, H));
    _rightBacking->setLocalZOrder(2);
    _rightBacking->setPosition({handleWidth + _leftWidth + P, 0.0f});
    addChild(_rightBacking);
}

void MenuBar::buildStatusArea(float width)
{
    _statusButton = keep(kite::ui::Button::create("BlankIcon.png", "BlankIcon.png", ""));
    _statusButton->ignoreContentAdaptWithSize(false);
    const float h = _statusButton->getVirtualRendererSize().height * _scale;
    _statusButton->setContentSize({width, h});
    _connectionIcon->setPosition({width / 2.0f, h / 2.0f});
    _statusButton->addChild(_connectionIcon);
    const kite::Rect icon = _connectionIcon->getBoundingBox();
    for (kite::Sprite* wheel : {_outerWheel, _innerWheel}) {
        wheel->setPosition({width / 2.0f, icon.getMinY() / 2.0f});
        _statusButton->addChild(wheel);
    }
    _liveText->setPosition({width / 2.0f, (h + icon.getMaxY()) / 2.0f});
    // A glyph's ink may reach past its advance (the voiced mark of "ブ"):
    // the text keeps a margin inside the status area's edges.
    const float room = width * liveTextRoom;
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

float MenuBar::getHandleWidth() const
{
    return _handleButton ? _handleButton->getBoundingBox().size.width : 0.0f;
}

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
