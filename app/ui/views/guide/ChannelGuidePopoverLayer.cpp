/*
 * Builds a small panel from a stretched background, a close button and two labels, and sizes it
 * around the texts. init creates the four children and the touch and key handlers; setChannel then
 * writes both texts and refits the panel, so it needs an init that succeeded. A touch near the
 * button and the cancel key both end in dismiss, which may drop the last reference to the panel,
 * so each of them holds one of its own around the call.
 */
#include "ui/views/guide/ChannelGuidePopoverLayer.h"

#include "2d/Label.h"
#include "2d/Sprite.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerTouch.h"
#include "base/Touch.h"
#include "state/AppState.h"
#include "ui/dialogs/ModalInput.h"
#include "ui/views/common/LayerFactory.h"
#include "ui/views/common/ViewLabels.h"
#include "ui/views/common/ViewTouches.h"
#include "ui/views/guide/ChannelGuideGeometry.h"

#include <algorithm>
#include <array>

namespace {

// Indexed by the display class; init refuses a class outside 0 to 3, so the size of this array
// sets the range accepted.
constexpr std::array<float, 4> guideFontSizes{16.0f, 14.0f, 18.0f, 18.0f};
constexpr float lineGap = 5.0f;
// Panel margins (left, top, right, bottom).
constexpr float marginLeft = 10.0f, marginTop = 14.0f, marginRight = 10.0f, marginBottom = 14.0f;

} // namespace

// Gives back the reference init took on each child. The pointers are still null when init stopped
// at the display class check.
ChannelGuidePopoverLayer::~ChannelGuidePopoverLayer()
{
    for (kite::Node* node : {static_cast<kite::Node*>(background_), static_cast<kite::Node*>(closeButton_),
                             static_cast<kite::Node*>(titleLabel_), static_cast<kite::Node*>(rangeLabel_)})
        if (node)
            node->release();
}

ChannelGuidePopoverLayer* ChannelGuidePopoverLayer::create() { return create(*AppState::getInstance()); }

ChannelGuidePopoverLayer* ChannelGuidePopoverLayer::create(AppState& state)
{
    return LayerFactory::make<ChannelGuidePopoverLayer>(state);
}

bool ChannelGuidePopoverLayer::init()
{
    if (!kite::Layer::init())
        return false;
    const int32_t deviceClass = state_->displayClass;
    if (deviceClass < 0 || deviceClass >= static_cast<int32_t>(guideFontSizes.size()))
        return false;
    const float fontSize = guideFontSizes[static_cast<size_t>(deviceClass)];
    // Distance of the button's top right corner from the panel's top and right edges.
    const float inset = deviceClass <= 1 ? 5.0f : 2.0f;
    background_ = kite::Sprite::create("MenuBackground.png");
    closeButton_ = kite::Sprite::create("close_icon.png");
    titleLabel_ = createViewLabel("", fontSize, boldFontFile);
    rangeLabel_ = createViewLabel("", fontSize, boldFontFile);
    if (!background_ || !closeButton_ || !titleLabel_ || !rangeLabel_)
        return false;
    for (kite::Node* node : {static_cast<kite::Node*>(background_), static_cast<kite::Node*>(closeButton_),
                             static_cast<kite::Node*>(titleLabel_), static_cast<kite::Node*>(rangeLabel_)}) {
        // This reference comes on top of the one the parent holds, and the destructor gives it
        // back.
        node->retain();
        addChild(node);
    }
    // Only the middle third of the image stretches in each direction, so the corners keep their
    // shape at any panel size.
    background_->setCenterRectNormalized(kite::Rect(1.0f / 3, 1.0f / 3, 1.0f / 3, 1.0f / 3));
    background_->setAnchorPoint({0.0f, 0.0f});
    background_->setPosition(0.0f, 0.0f);
    closeButton_->setAnchorPoint({1.0f, 1.0f});
    titleLabel_->setAnchorPoint({0.5f, 0.0f});
    rangeLabel_->setAnchorPoint({0.0f, 0.0f});

    // fitToTexts reads inset_, so it must be set first.
    inset_ = inset;
    fitToTexts();

    auto* listener = kite::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](kite::Touch* t, kite::Event* e) { return onTouchBegan(t, e); };
    // The panel closes when a touch begins, so the end of a touch it took has nothing left to do.
    listener->onTouchEnded = [](kite::Touch*, kite::Event*) {};
    kite::Director::getInstance()->getEventDispatcher()->addEventListenerForNode(listener, this);
    // Over the views, it takes their keys while it is up; Escape closes it.
    holdKeys(this, [this](DialogKey key) {
        // Without a parent there is nothing to leave, and the delegate is not told of a close that
        // removes nothing.
        if (key == DialogKey::cancel && getParent()) {
            retain();
            dismiss();
            release();
        }
    });
    return true;
}

void ChannelGuidePopoverLayer::setChannel(int plan, uint16_t channel, float lowMHz, float highMHz)
{
    titleLabel_->setString(channelGuideTitle(plan, channel));
    rangeLabel_->setString(channelRangeText(lowMHz, highMHz));
    // Both texts must be set before this, as the width depends on the wider of them and the height
    // on their sum.
    fitToTexts();
}

void ChannelGuidePopoverLayer::fitToTexts()
{
    const kite::Size title = titleLabel_->getContentSize();
    const kite::Size range = rangeLabel_->getContentSize();
    // The title is centred on the close button's row: as much room on its
    // left as the button takes on its right keeps it clear of the button.
    const float closeRoom = inset_ + closeButton_->getBoundingBox().size.width + lineGap;
    // The widest need wins. With an inset of 5 and a button 20 wide, closeRoom is 30: a title of
    // 80 needs 140, a range text of 150 needs 170 and the button row needs 50, so the panel is 170
    // wide.
    const float w = std::max(
        {marginLeft + range.width + marginRight, title.width + 2.0f * closeRoom, marginLeft + closeRoom + marginRight});
    // From the bottom: margin, range text, gap, title, margin. Two texts 18 high give 14 + 18 + 5
    // + 18 + 14 = 69, with the title's lower edge at 37.
    const float h = marginTop + lineGap + title.height + range.height + marginBottom;
    setContentSize({w, h});
    background_->setContentSize({w, h});
    closeButton_->setPosition(w - inset_, h - inset_);
    rangeLabel_->setPosition(marginLeft, marginBottom);
    titleLabel_->setPosition(w / 2.0f, marginBottom + range.height + lineGap);
}

void ChannelGuidePopoverLayer::dismiss()
{
    if (delegate_)
        delegate_->channelGuidePopoverDidClose(this);
    // This can destroy the panel, so no member may be used after it.
    removeFromParentAndCleanup(true);
}

bool ChannelGuidePopoverLayer::onTouchBegan(kite::Touch* touch, kite::Event*)
{
    // While an action runs on the panel the touch is not taken: it neither closes the panel nor is
    // swallowed.
    if (getNumberOfRunningActions() > 0)
        return false;
    if (!touchIsOn(*this, *touch))
        return false;
    const kite::Vec2 p = convertToNodeSpace(touch->getLocation());
    // The close area is the button grown to twice its size about its centre.
    const kite::Rect button = closeButton_->getBoundingBox();
    // A 20 x 20 button centred on x = 155 gives an area from x = 135 to 175. In a panel 170 wide
    // that reaches past the edge, but the test above has already turned away touches outside the
    // panel.
    const kite::Rect area(button.getMidX() - button.size.width, button.getMidY() - button.size.height,
                          2.0f * button.size.width, 2.0f * button.size.height);
    if (area.containsPoint(p)) {
        // Dismissing leaves the parent, which may hold the last reference.
        retain();
        dismiss();
        release();
    }
    return true;
}
