#pragma once

#include "2d/Layer.h"

#include <cstdint>

class AppState;
class ChannelGuidePopoverLayer;
struct LayerFactory;
namespace kite {
class Label;
class Sprite;
} // namespace kite

class ChannelGuidePopoverLayerDelegate {
public:
    virtual ~ChannelGuidePopoverLayerDelegate() = default;
    virtual void channelGuidePopoverDidClose(ChannelGuidePopoverLayer* popover) = 0;
};

// The panel beside the selected channel: the plan and channel as its
// title, the channel's range in MHz, and a close button. A touch on or
// near the button closes it; every touch inside the panel is kept from
// the plot below. It is as large as the texts it shows need.
class ChannelGuidePopoverLayer : public kite::Layer {
public:
    static ChannelGuidePopoverLayer* create();
    static ChannelGuidePopoverLayer* create(AppState& state);

    bool init() override;
    void setDelegate(ChannelGuidePopoverLayerDelegate* delegate) { delegate_ = delegate; }
    void setChannel(int plan, uint16_t channel, float lowMHz, float highMHz);
    // Tells the delegate, then leaves the parent.
    void dismiss();
    bool onTouchBegan(kite::Touch* touch, kite::Event* event) override;

    kite::Label* titleLabel() const { return titleLabel_; }
    kite::Label* rangeLabel() const { return rangeLabel_; }
    kite::Sprite* closeButton() const { return closeButton_; }

protected:
    friend struct LayerFactory;
    explicit ChannelGuidePopoverLayer(AppState& state) : state_(&state) {}
    ~ChannelGuidePopoverLayer() override;

private:
    // Sizes the panel from its texts and places them and the button.
    void fitToTexts();

    AppState* state_;
    float inset_ = 0.0f;
    ChannelGuidePopoverLayerDelegate* delegate_ = nullptr;
    kite::Sprite* background_ = nullptr;
    kite::Sprite* closeButton_ = nullptr;
    kite::Label* titleLabel_ = nullptr;
    kite::Label* rangeLabel_ = nullptr;
};
