/*
 * A sprite button that carries a title and reports taps through a callback. create() builds it in
 * two steps and hands out an autoreleased button only once image and title both exist. The
 * button's listener claims a touch that begins on it and runs the callback if the touch also ends
 * there.
 */
#include "ui/views/guide/ChannelGuideButton.h"

#include "2d/Label.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerTouch.h"
#include "base/Touch.h"
#include "renderer/BlendFunc.h"
#include "ui/views/common/ViewLabels.h"
#include "ui/views/common/ViewTouches.h"

#include <new>

ChannelGuideButton::~ChannelGuideButton()
{
    // The title is null when init failed before making it.
    if (title_)
        title_->release();
}

ChannelGuideButton* ChannelGuideButton::create(Callback callback)
{
    auto* button = new (std::nothrow) ChannelGuideButton;
    if (!button)
        return nullptr;
    if (!button->initWithCallback(std::move(callback))) {
        // No one else holds the button yet, so it is deleted outright; the destructor copes with a
        // half-built one.
        delete button;
        return nullptr;
    }
    button->autorelease();
    return button;
}

bool ChannelGuideButton::initWithCallback(Callback callback)
{
    if (!initWithFile("ChannelGuideButton.png"))
        return false;
    title_ = createViewLabel("", 16.0f);
    if (!title_)
        return false;
    title_->retain();
    title_->setAnchorPoint({0.5f, 0.5f});
    addChild(title_);
    callback_ = std::move(callback);
    // The middle third of the image stretches in each direction, so the border keeps its shape at
    // any button size.
    setCenterRectNormalized(kite::Rect(1.0f / 3, 1.0f / 3, 1.0f / 3, 1.0f / 3));
    setBlendFunc(kite::BlendFunc::ALPHA_NON_PREMULTIPLIED);

    auto* listener = kite::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](kite::Touch* touch, kite::Event*) {
        return isVisible() && touchIsOn(*this, *touch);
    };
    listener->onTouchEnded = [this](kite::Touch* touch, kite::Event*) {
        // A touch that has slid off the button by the time it ends reports nothing.
        if (touchIsOn(*this, *touch) && callback_) {
            // The callback may rebuild the guide and drop this button.
            retain();
            callback_(this);
            // Must come after the call has returned, since callback_ is itself a member of the
            // button.
            release();
        }
    };
    kite::Director::getInstance()->getEventDispatcher()->addEventListenerForNode(listener, this);
    return true;
}

// Text and font size are each set only when they differ, so repeating the same title leaves the
// label alone. Needs a button from create(), as title_ is used unchecked.
void ChannelGuideButton::setTitle(const std::string& title, float fontSize)
{
    if (title_->getString() != title)
        title_->setString(title);
    // Changing a copy of the current configuration keeps its other font settings.
    kite::TTFConfig config = title_->getTTFConfig();
    if (config.fontSize != fontSize) {
        config.fontSize = fontSize;
        title_->setTTFConfig(config);
    }
}

void ChannelGuideButton::setContentSize(const kite::Size& size)
{
    kite::Sprite::setContentSize(size);
    // The size can be set before the title exists, because the image is loaded first.
    if (title_)
        title_->setPosition(size.width / 2.0f, size.height / 2.0f);
}
