/*
 * Builds the toolbar's node tree and takes it down again. placeOn creates the bar, sizes it,
 * rebuilds it for that size, adds it to the scene and hands it to the menus. A rebuild drops the
 * old nodes, makes the buttons unsized so that their images can be measured, gets rectangles from
 * layoutToolbar, and then fills a left, a middle and a right group. The bar holds its own
 * references to the nodes its members point to, taken through keep and given back in tearDown.
 * Touch handlers capture the bar and lead to its on... methods.
 */
#include "ui/scene/toolbar/MenuBar.h"

#include "2d/Label.h"
#include "2d/LayerColor.h"
#include "2d/MoveActions.h"
#include "2d/Repeat.h"
#include "2d/RotateActions.h"
#include "2d/Scene.h"
#include "2d/Sprite.h"
#include "base/Director.h"
#include "services/ListedImages.h"
#include "state/AppState.h"
#include "ui/Button.h"
#include "ui/Layout.h"
#include "ui/Text.h"
#include "ui/dialogs/MenuController.h"
#include "ui/scene/replay/PlayMenuBar.h"
#include "ui/scene/toolbar/ApplicationToolbarHost.h"
#include "ui/scene/toolbar/SpriteOrEmpty.h"
#include "ui/scene/toolbar/ToolbarFaces.h"
#include "ui/scene/toolbar/ToolbarLayout.h"
#include "ui/views/common/ViewLabels.h"

#include <new>
#include <utility>

namespace {

// The starting colour of the icon buttons' titles and of the live text.
const kite::Color4B grey{127, 127, 127, 255};
// The share of the status area's width the live indicator may take.
constexpr float liveTextRoom = 0.9f;

// Takes a reference of the bar's own, so a member pointer stays valid whether or not its node has
// a parent. Null passes through, so the result of a failed create can be wrapped directly.
template <typename T>
T* keep(T* node)
{
    if (node)
        node->retain();
    return node;
}

// Gives back the reference taken by keep. The pointer comes in by reference so that the member
// itself becomes null, which makes a second drop do nothing.
template <typename T>
void drop(T*& node)
{
    if (node)
        node->release();
    node = nullptr;
}

// A divisor for scaling a node to a wanted height: an empty sprite has height 0, and 1 in its
// place keeps the division finite.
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
    // Either side at zero or less counts as not loaded. A file that is not in the list either
    // gives back the loaded size as it is.
    const ListedImage* listed = findListedImage(file);
    return listed ? kite::Size(static_cast<float>(listed->width), static_cast<float>(listed->height)) : loaded;
}

// The sign of degrees sets the direction; one turn of 360 degrees takes the given seconds.
void spinForever(kite::Sprite* wheel, float seconds, float degrees)
{
    wheel->runAction(kite::RepeatForever::create(kite::RotateBy::create(seconds, degrees)));
}

} // namespace

// Returns an autoreleased bar, so the caller must add it to a parent or retain it to keep it. When
// init fails, the delete runs the destructor on a bar that may have no children yet; tearDown
// copes because it checks its pointers.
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

// A null scene gives null before anything is created. The bar is fully built before it joins the
// scene and before the menus can reach it.
MenuBar* MenuBar::placeOn(kite::Scene* scene)
{
    const kite::Director* director = kite::Director::getInstance();
    const int cls = AppState::getInstance()->displayClass;
    MenuBar* bar = scene ? create(cls) : nullptr;
    if (!bar)
        return nullptr;
    // The size has to come before the rebuild: title sizes, wheel scales and the layout all derive
    // from the content size.
    bar->setContentSize(MenuController::menuBarSizeFor(director->getVisibleSize().width, cls));
    bar->setPosition(director->getVisibleOrigin());
    // init has already built the bar once, for the size the layer started with. This second build
    // replaces that one with nodes for the size just set.
    bar->recreateMenuBar();
    scene->addChild(bar, MenuController::kMenuBarZOrder);
    MenuController::getInstance()->setToolbar(bar);
    return bar;
}

// Clears the menus' pointer when it is still this bar, so a bar registered later keeps its place.
// Removal from the parent may release the last reference, so it comes last and no member may be
// used after it.
void MenuBar::removeFromScene()
{
    MenuController* menus = MenuController::getInstance();
    if (menus->getToolbar() == this)
        menus->setToolbar(nullptr);
    removeFromParentAndCleanup(true);
}

// Sets the default host before the first build; setHost can replace it afterwards, as the handlers
// read host_ at the time of the touch.
bool MenuBar::init(int deviceClass)
{
    if (!kite::Layer::init())
        return false;
    deviceClass_ = deviceClass;
    host_ = &ApplicationToolbarHost::instance();
    recreateMenuBar();
    return true;
}

MenuBar::~MenuBar()
{
    // The menus hold the toolbar without a reference: a bar that goes with
    // its scene leaves them none to reach.
    MenuController* menus = MenuController::getInstance();
    // Another bar may have been registered in the meantime, and that one must stay.
    if (menus->getToolbar() == this)
        menus->setToolbar(nullptr);
    tearDown();
}

// Detaches the bar's direct children and then releases the references. Detaching comes first
// because drop sets the pointers to null. It can run on a bar that was never built, since null
// pointers are skipped.
void MenuBar::tearDown()
{
    if (handleButton_)
        handleButton_->removeFromParentAndCleanup(true);
    for (kite::Node* node : {static_cast<kite::Node*>(leftGroup_), static_cast<kite::Node*>(middleGroup_),
                             static_cast<kite::Node*>(rightGroup_), static_cast<kite::Node*>(rightBacking_)})
        if (node)
            node->removeFromParentAndCleanup(true);
    // Releasing a group may free it along with its hold on its children. The buttons live on
    // through the bar's own references until their own drops below.
    drop(leftGroup_);
    drop(middleGroup_);
    drop(rightGroup_);
    drop(handleButton_);
    drop(spectrumButton_);
    drop(cursorsButton_);
    drop(measureButton_);
    drop(triggerButton_);
    drop(spacerButton_);
    drop(demoButton_);
    drop(settingsButton_);
    drop(pauseButton_);
    drop(switchButton_);
    drop(statusButton_);
    drop(outerWheel_);
    drop(innerWheel_);
    drop(connectionIcon_);
    drop(liveText_);
    drop(replayContainer_);
    drop(playMenuBar_);
    drop(rightBacking_);
}

// The colour's alpha is not carried over, as the title takes a three-part colour. With size 10 the
// font is set to 20 and the label's scale to 0.5, so the text still appears 10 high.
kite::Label* MenuBar::setButtonTitle(kite::ui::Button* button, const std::string& text, const std::string& fontFile,
                                     const kite::Color4B& colour, float size)
{
    // Read before the changes below, so the caller gets the label that was there when the call
    // began.
    kite::Label* before = button->getTitleRenderer();
    button->setTitleText(text);
    button->setTitleFontName(fontFile);
    button->setTitleFontSize(2.0f * size);
    button->setTitleColor(kite::Color3B(colour.r, colour.g, colour.b));
    if (kite::Label* title = button->getTitleRenderer())
        title->setScale(0.5f);
    // The button may not have its final size yet; placeButton places the title again once it has.
    placeTitle(button);
    return before;
}

// Centres the title across the button at a quarter of its height: on a button of 60 by 50 it sits
// at (30, 12.5). The position follows from the content size, so it must be set again after a
// resize.
void MenuBar::placeTitle(kite::ui::Button* button)
{
    if (kite::Label* title = button->getTitleRenderer()) {
        const kite::Size size = button->getContentSize();
        title->setPosition({0.5f * size.width, 0.25f * size.height});
    }
}

// The returned button has no parent and is kept alive by the reference taken here. Its title is a
// fifth of the bar's height, so the bar's content size must already be set.
kite::ui::Button* MenuBar::makeIconButton(ToolbarPart part, const char* pressed, const char* titleKey)
{
    kite::ui::Button* button = keep(kite::ui::Button::create(toolbarImage(part), pressed, ""));
    // Lets the size that placeButton sets later hold, in place of the image's own.
    button->ignoreContentAdaptWithSize(false);
    setButtonTitle(button, toolbarTitle(titleKey), boldFontFile, grey, getContentSize().height / 5.0f);
    return button;
}

// Uses the rectangle's size and not its origin: the group's horizontal layout puts its children
// side by side in the order they are added. The title is placed last because it depends on the new
// size.
void MenuBar::placeButton(kite::ui::Layout* group, kite::ui::Button* button, const kite::Rect& rect)
{
    button->setContentSize(rect.size);
    group->addChild(button);
    placeTitle(button);
}

// For buttons whose menu is the same in both views. The captured button and group belong to the
// current build; a rebuild makes new ones and attaches new handlers.
void MenuBar::attachMenuHandler(kite::ui::Button* button, kite::ui::Layout* group, int menuType)
{
    button->addTouchEventListener([this, button, group, menuType](kite::Ref*, kite::ui::Widget::TouchEventType type) {
        if (type == kite::ui::Widget::TouchEventType::ENDED)
            onMenuButton(button, group, menuType);
    });
}

// Builds for the current content size, which the caller must set first. The order matters: buttons
// are created, their images measured, the layout computed, and the buttons then sized and put in
// their groups. Handlers that depend on the view read it at the time of the touch, so a view
// switch needs no new handlers.
void MenuBar::recreateMenuBar()
{
    using enum ToolbarPart;
    tearDown();
    const float H = getContentSize().height;

    handleImage_ = toolbarImage(handle);
    handleButton_ = keep(kite::ui::Button::create(handleImage_, "", ""));
    handleButton_->ignoreContentAdaptWithSize(false);
    handleButton_->setAnchorPoint({0.0f, 0.0f});
    handleButton_->setPosition({0.0f, 0.0f});
    handleButton_->setLocalZOrder(1);
    // The gesture listener below takes the handle's touches; the widget's own touch handling is
    // turned off so that the two do not compete.
    handleButton_->setTouchEnabled(false);
    addChild(handleButton_);
    addGestureListener(handleButton_, false);

    // The loop goes over the addresses of the members, so the new groups land in the members
    // themselves.
    for (kite::ui::Layout** group : {&leftGroup_, &middleGroup_, &rightGroup_}) {
        *group = keep(kite::ui::Layout::create());
        (*group)->setLayoutType(kite::ui::Layout::Type::HORIZONTAL);
        addChild(*group);
    }

    spectrumButton_ = makeIconButton(spectrum, "SpectrumIconSelected.png", "MENU_BAR_SPECTRUM_BUTTON");
    cursorsButton_ = makeIconButton(cursors, "CursorIconSelected.png", "MENU_BAR_CURSORS_BUTTON");
    measureButton_ = makeIconButton(measure, "MeasureIconSelected.png", "MENU_BAR_MEASURE_BUTTON");
    triggerButton_ = makeIconButton(trigger, "TriggerIconSelected.png", "MENU_BAR_TRIGGER_BUTTON");
    demoButton_ = makeIconButton(demo, "DemoIconSelected.png", "MENU_BAR_DEMO_BUTTON");
    settingsButton_ = makeIconButton(settings, "SettingsIconSelected.png", "MENU_BAR_SETTINGS_BUTTON");
    pauseButton_ = makeIconButton(pause, "PauseIconSelected.png", "MENU_BAR_PAUSE_BUTTON");
    switchButton_ = makeIconButton(switchButton, "QuenlowIconSelected.png", "MENU_BAR_SWITCH_BUTTON");
    // The same image serves for normal and pressed, so a press does not change the picture.
    statusButton_ = keep(kite::ui::Button::create(toolbarImage(status), toolbarImage(status), ""));
    statusButton_->ignoreContentAdaptWithSize(false);
    connectionImage_ = connectionIconImage;
    connectionIcon_ = keep(spriteOrEmpty(connectionIconImage));

    // The layout from the images as they loaded, so a damaged one keeps
    // its listed size and the bar its layout.
    ToolbarImages images;
    // spacerButton_ is still null here, so the status button lends the spacer its loaded size. If
    // that image did not load, imageSizeOf looks up the spacer's own listed size.
    const std::pair<ToolbarPart, kite::ui::Button*> buttons[] = {
        {handle, handleButton_},       {spectrum, spectrumButton_}, {cursors, cursorsButton_},
        {measure, measureButton_},     {trigger, triggerButton_},   {spacer, statusButton_},
        {demo, demoButton_},           {settings, settingsButton_}, {pause, pauseButton_},
        {switchButton, switchButton_}, {status, statusButton_}};
    for (const auto& [part, button] : buttons)
        images.of(part) = imageSizeOf(button, toolbarImage(part));
    images.connectionIcon = connectionIcon_->getContentSize();
    // A view switch changes which places are empty: updateMenuBar builds
    // the bar anew where that changes what a narrow bar gave up.
    builtWithBlankTrigger_ = hasBlankFace(ToolbarButton::Trigger, currentMode());
    // isWide_ goes in as the last build left it, false on the first, and is then replaced by what
    // the layout decided. The code below that chooses between wide and narrow must come after
    // this.
    const ToolbarLayout layout = layoutToolbar(getContentSize(), images, isWide_,
                                               builtWithBlankTrigger_ ? TriggerPlace::empty : TriggerPlace::shown);
    isWide_ = layout.wide;
    statusShortfall_ = layout.statusShortfall;
    leftWidth_ = layout.leftWidth;
    handleButton_->setContentSize(layout.rect(handle).size);

    spectrumButton_->addTouchEventListener([this](kite::Ref*, kite::ui::Widget::TouchEventType type) {
        if (type == kite::ui::Widget::TouchEventType::ENDED) {
            const bool spectrumView = AppState::getInstance()->commonSettings.displayMode == DisplayMode::spectrum;
            onMenuButton(spectrumButton_, leftGroup_,
                         spectrumView ? ToolbarHost::SpectrumMenu : ToolbarHost::PowerMenu);
        }
    });

    connectionIcon_->setScale(layout.iconScale);
    liveText_ = keep(kite::ui::Text::create(toolbarTitle("MENU_BAR_LIVE_TEXT"), boldFontFile, H / 5.0f));
    liveText_->setTextColor(grey);
    outerWheel_ = keep(spriteOrEmpty("OuterWheel.png"));
    innerWheel_ = keep(spriteOrEmpty("InnerWheel.png"));
    // Scales the wheels to a fifth of the bar's height: with H at 50 and an image 40 high, the
    // scale is 10 / 40 = 0.25.
    for (kite::Sprite* wheel : {outerWheel_, innerWheel_})
        wheel->setScale((H / 5.0f) / heightOrOne(wheel));
    // The wheels turn in opposite directions, the outer at 360 / 1.5 = 240 degrees a second and
    // the inner at 180.
    spinForever(outerWheel_, 1.5f, 360.0f);
    spinForever(innerWheel_, 2.0f, -360.0f);

    attachMenuHandler(cursorsButton_, leftGroup_, ToolbarHost::SpectrumCursors);
    measureButton_->addTouchEventListener([this](kite::Ref*, kite::ui::Widget::TouchEventType type) {
        if (type == kite::ui::Widget::TouchEventType::ENDED) {
            const bool spectrumView = AppState::getInstance()->commonSettings.displayMode == DisplayMode::spectrum;
            onMenuButton(measureButton_, leftGroup_,
                         spectrumView ? ToolbarHost::SpectrumMeasureMenu : ToolbarHost::PowerMeasureMenu);
        }
    });
    // In the spectrum view a touch on this button opens nothing.
    triggerButton_->addTouchEventListener([this](kite::Ref*, kite::ui::Widget::TouchEventType type) {
        if (type == kite::ui::Widget::TouchEventType::ENDED &&
            AppState::getInstance()->commonSettings.displayMode != DisplayMode::spectrum)
            onMenuButton(triggerButton_, leftGroup_, ToolbarHost::TriggerMenu);
    });
    // A wide bar has separate Demo and Settings buttons and a disabled spacer. A narrow bar has
    // one button for both menus, where a long hold changes which of them it opens.
    if (isWide_) {
        spacerButton_ = keep(kite::ui::Button::create(toolbarImage(spacer), "", ""));
        spacerButton_->ignoreContentAdaptWithSize(false);
        spacerButton_->setEnabled(false);
        demoButton_->addTouchEventListener([this](kite::Ref*, kite::ui::Widget::TouchEventType type) {
            if (type == kite::ui::Widget::TouchEventType::ENDED)
                onDemoButton();
        });
        attachMenuHandler(settingsButton_, leftGroup_, ToolbarHost::SettingsMenu);
    } else {
        // settingsButton_ is null on a narrow bar from here on, so code that uses it must check
        // for that.
        drop(settingsButton_);
        // Passes on all event types, not just the end of a touch, because the hold timer starts on
        // BEGAN and stops on CANCELED or ENDED.
        demoButton_->addTouchEventListener(
            [this](kite::Ref*, kite::ui::Widget::TouchEventType type) { onDemoSettingsTouch(static_cast<int>(type)); });
    }
    const std::pair<ToolbarPart, kite::ui::Button*> leftButtons[] = {
        {spectrum, spectrumButton_}, {cursors, cursorsButton_}, {measure, measureButton_},  {trigger, triggerButton_},
        {spacer, spacerButton_},     {demo, demoButton_},       {settings, settingsButton_}};
    // The table's order is the order on screen from left to right. The spacer and Settings entries
    // are null on a narrow bar, and placeButton does not check for null, so the layout must not
    // report those parts there.
    for (const auto& [part, button] : leftButtons)
        if (layout.has(part))
            placeButton(leftGroup_, button, layout.rect(part));

    placeButton(middleGroup_, pauseButton_, layout.rect(pause));
    // As with the handle, the gesture listener takes the touches, since this button is pressed,
    // held and dragged.
    pauseButton_->setTouchEnabled(false);
    addGestureListener(pauseButton_, true);
    const float W = getContentSize().width;
    replayContainer_ = keep(kite::ui::Widget::create());
    playMenuBar_ = keep(PlayMenuBar::create());
    if (playMenuBar_) {
        // Half the bar's width is a provisional size; leftWidth_ replaces it after the refresh
        // below.
        playMenuBar_->setContentSize({0.5f * W, H});
        playMenuBar_->setPosition({0.0f, 0.0f});
        replayContainer_->addChild(playMenuBar_);
    }
    replayContainer_->ignoreContentAdaptWithSize(false);
    // Lets a fade of the container reach the time bar inside it, as the drag and the slides set
    // the container's opacity alone.
    replayContainer_->setCascadeOpacityEnabled(true);
    replayContainer_->setContentSize({0.5f * W, H});
    middleGroup_->addChild(replayContainer_);

    placeButton(rightGroup_, switchButton_, layout.rect(switchButton));
    switchButton_->addTouchEventListener([this](kite::Ref*, kite::ui::Widget::TouchEventType type) {
        if (type == kite::ui::Widget::TouchEventType::ENDED)
            onSwitchButton();
    });
    buildStatusArea(layout.rect(status).size);

    updateMenuBar();

    const float R = layout.rect(switchButton).size.width + layout.rect(status).size.width;
    if (playMenuBar_) {
        playMenuBar_->setContentSize({leftWidth_, H});
        playMenuBar_->setNeedsLayout();
    }
    replayContainer_->setContentSize({leftWidth_, H});
    struct Placement {
        kite::ui::Layout* group;
        float width;
        float x;
    };
    // With the anchor at the lower left corner, x is the group's left edge. The drag and slide
    // code in the gestures relies on this when it computes positions.
    for (const Placement& p : {Placement{leftGroup_, leftWidth_, layout.rect(spectrum).getMinX()},
                               Placement{middleGroup_, layout.rect(pause).size.width, layout.rect(pause).getMinX()},
                               Placement{rightGroup_, R, layout.rect(switchButton).getMinX()}}) {
        p.group->setContentSize({p.width, H});
        p.group->setIgnoreAnchorPointForPosition(false);
        p.group->setAnchorPoint({0.0f, 0.0f});
        p.group->setPosition({p.x, 0.0f});
        p.group->setCascadeOpacityEnabled(true);
    }
    // The right group at 3 lies above the opaque backing at 2, which lies above the handle at 1
    // and the other groups. The time bar, which extends to the right of the Pause button, is thus
    // hidden where it passes under the right group.
    rightGroup_->setLocalZOrder(3);
    rightBacking_ = keep(kite::LayerColor::create(kite::Color4B(0, 0, 0, 255), R, H));
    rightBacking_->setLocalZOrder(2);
    rightBacking_->setPosition({layout.rect(switchButton).getMinX(), 0.0f});
    addChild(rightBacking_);
}

// Stacks the wheels, the plug icon and the live text in the status button's own coordinates. On an
// area 100 by 50 with an icon 20 high, the icon spans 15 to 35, the wheels are centred at 7.5 and
// the text at 42.5.
void MenuBar::buildStatusArea(const kite::Size& size)
{
    const float width = size.width;
    const float h = size.height;
    statusButton_->setContentSize(size);
    connectionIcon_->setPosition({width / 2.0f, h / 2.0f});
    statusButton_->addChild(connectionIcon_);
    // Read after the icon's scale and position are set, because the wheels and the text are
    // centred in the gaps it leaves.
    const kite::Rect icon = connectionIcon_->getBoundingBox();
    for (kite::Sprite* wheel : {outerWheel_, innerWheel_}) {
        wheel->setPosition({width / 2.0f, icon.getMinY() / 2.0f});
        statusButton_->addChild(wheel);
    }
    liveText_->setPosition({width / 2.0f, (h + icon.getMaxY()) / 2.0f});
    // A glyph's ink may reach past its advance (the voiced mark of "ブ"):
    // the text keeps a margin inside the status area's edges.
    const float room = width * liveTextRoom;
    // Text that fits keeps its size; wider text is scaled down. In an area 100 wide the room is
    // 90, so text 120 wide gets the scale 0.75.
    const float liveWidth = liveText_->getBoundingBox().size.width;
    if (liveWidth > room && liveWidth > 0.0f)
        liveText_->setScale(room / liveWidth);
    statusButton_->addChild(liveText_);
    // The switch button is already in the group, so the horizontal layout puts the status area to
    // its right.
    rightGroup_->addChild(statusButton_);
    statusButton_->addTouchEventListener([this](kite::Ref*, kite::ui::Widget::TouchEventType type) {
        if (type == kite::ui::Widget::TouchEventType::ENDED)
            onStatusButton();
    });
}

// Zero before the handle exists, so the position arithmetic that uses it still works.
float MenuBar::getHandleWidth() const { return handleButton_ ? handleButton_->getBoundingBox().size.width : 0.0f; }

// Measures how far the bar has moved from the window's left edge. With a window 400 wide and a
// handle of 40 the travel is 360, so a bar 90 to the right of the edge is 75 percent open.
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
