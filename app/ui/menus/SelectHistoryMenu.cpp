/*
 * Builds a menu nearly as large as the visible area and places an overlay of three buttons and two
 * bubble sprites in it. The menu holds a row, the row a canvas widget, and the canvas the overlay.
 * applyItemSpacing sizes canvas and overlay from the visible area, and the overlay's update then
 * places its children from that size on each frame. Both classes retain the nodes they keep
 * pointers to and release them in their destructors.
 */
#include "ui/menus/SelectHistoryMenu.h"

#include "2d/Sprite.h"
#include "base/Director.h"
#include "renderer/Texture2D.h"
#include "ui/Button.h"
#include "ui/Layout.h"
#include "ui/dialogs/MenuController.h"
#include "ui/views/common/SpriteTextureSize.h"

namespace {

constexpr float kMarkerSize = 25.0f;
constexpr int kOverlayZOrder = 5;

kite::ui::Button* overlayButton(const char* image)
{
    kite::ui::Button* button = kite::ui::Button::create(image, "", "", kite::ui::Widget::TextureResType::FILE);
    if (!button) {
        return nullptr;
    }
    // This reference belongs to the overlay and is given back by releaseAll in its destructor.
    button->retain();
    button->ignoreContentAdaptWithSize(false);
    button->setContentSize(kite::Size(kMarkerSize, kMarkerSize));
    // The anchor is the top-left corner, so update can pass that corner as the position and chain
    // the buttons from left to right.
    button->setAnchorPoint(kite::Vec2(0.0f, 1.0f));
    return button;
}

kite::Sprite* bubble()
{
    kite::Sprite* sprite = kite::Sprite::create("WhiteBubbleTextureMap.png");
    if (!sprite) {
        return nullptr;
    }
    sprite->retain();
    sprite->setContentSize(kite::Size(kMarkerSize, kMarkerSize));
    // Anchored at the middle of the right edge: the sprite extends left from its position and is
    // centred on it vertically.
    sprite->setAnchorPoint(kite::Vec2(1.0f, 0.5f));
    return sprite;
}

// The quarter of the texture map right of and below its centre.
void showLowerRightQuarter(kite::Sprite* sprite)
{
    // A 64 by 64 texture gives the rectangle with origin (32, 32) and size 32 by 32.
    const kite::Size size = spriteTextureSize(sprite);
    sprite->setTextureRect(kite::Rect(size.width / 2, size.height / 2, size.width / 2, size.height / 2));
}

// Null pointers are skipped because an init that stops early leaves some members unset. The cast
// gives the pointers one common type to loop over.
template <typename... Nodes>
void releaseAll(Nodes*... nodes)
{
    for (kite::Ref* node : {static_cast<kite::Ref*>(nodes)...}) {
        if (node) {
            node->release();
        }
    }
}

} // namespace

SelectHistoryMenuOverlay* SelectHistoryMenuOverlay::create() { return createNode<SelectHistoryMenuOverlay>(); }

SelectHistoryMenuOverlay::~SelectHistoryMenuOverlay()
{
    unscheduleUpdate();
    releaseAll(saveButton_, cancelButton_, waveformButton_, lowerBubble_, upperBubble_);
}

bool SelectHistoryMenuOverlay::init()
{
    if (!kite::Layer::init()) {
        return false;
    }
    saveButton_ = overlayButton("save.png");
    cancelButton_ = overlayButton("cancel.png");
    waveformButton_ = overlayButton("waveform.png");
    lowerBubble_ = bubble();
    upperBubble_ = bubble();
    for (kite::Node* node : {static_cast<kite::Node*>(saveButton_), static_cast<kite::Node*>(cancelButton_),
                             static_cast<kite::Node*>(waveformButton_), static_cast<kite::Node*>(lowerBubble_),
                             static_cast<kite::Node*>(upperBubble_)}) {
        if (!node) {
            return false;
        }
        addChild(node);
    }
    // Scheduled only once all five children exist, since update uses them without a null check.
    scheduleUpdate();
    return true;
}

void SelectHistoryMenuOverlay::update(float)
{
    const kite::Size size = getContentSize();
    // Heights count from the bottom edge, so the top margin is subtracted: a height of 300 with a
    // margin of 10 gives 290.
    const float top = size.height - overlayMargin_.top;
    float x = overlayMargin_.left;
    for (kite::ui::Button* button : {saveButton_, cancelButton_, waveformButton_}) {
        button->setPosition(kite::Vec2(x, top));
        // With 25 wide buttons and margin and spacing of 10, the left edges fall at 10, 45 and 80.
        x = button->getBoundingBox().getMaxX() + buttonSpacing_;
    }
    for (kite::Sprite* sprite : {lowerBubble_, upperBubble_}) {
        showLowerRightQuarter(sprite);
    }
    const float right = size.width - overlayMargin_.right;
    lowerBubble_->setPosition(kite::Vec2(right, overlayMargin_.bottom));
    upperBubble_->setPosition(kite::Vec2(right, top));
}

SelectHistoryMenu* SelectHistoryMenu::create(void* first, void* second)
{
    return createNode<SelectHistoryMenu>(first, second);
}

SelectHistoryMenu::~SelectHistoryMenu() { releaseAll(selectionRow_, selectionCanvas_, overlay_); }

bool SelectHistoryMenu::init(void* first, void* second)
{
    if (!MenuLayer::init()) {
        return false;
    }
    first_ = first;
    second_ = second;
    selectionRow_ = createHorizontalLayout();
    selectionRow_->retain();
    addContent(selectionRow_);
    selectionCanvas_ = kite::ui::Widget::create();
    selectionCanvas_->retain();
    selectionCanvas_->setCascadeOpacityEnabled(true);
    auto* parameter = kite::ui::LinearLayoutParameter::create();
    parameter->setGravity(kite::ui::LinearLayoutParameter::LinearGravity::CENTER_VERTICAL);
    parameter->setMargin(kite::ui::Margin());
    selectionCanvas_->setLayoutParameter(parameter);
    selectionRow_->addChild(selectionCanvas_);
    overlay_ = SelectHistoryMenuOverlay::create();
    // A missing overlay does not fail the menu, which is why applyItemSpacing checks the pointer
    // again.
    if (overlay_) {
        overlay_->retain();
        selectionCanvas_->addChild(overlay_, kOverlayZOrder);
    }
    return true;
}

float SelectHistoryMenu::getMenuWidth() const { return kite::Director::getInstance()->getVisibleSize().width - 10.0f; }

void SelectHistoryMenu::applyItemSpacing(kite::ui::Layout* row)
{
    MenuLayer::applyItemSpacing(row);
    // Only the selection row gets the large canvas; other rows keep the spacing of the base class.
    if (row != selectionRow_) {
        return;
    }
    const kite::Size visible = kite::Director::getInstance()->getVisibleSize();
    // A visible area of 800 by 600 with a menu bar of 50 gives 780 by 530.
    const kite::Size size(visible.width - 20.0f,
                          visible.height - (MenuController::getInstance()->getMenuBarHeight() + 20.0f));
    selectionCanvas_->setContentSize(size);
    if (overlay_) {
        overlay_->setContentSize(size);
    }
}
