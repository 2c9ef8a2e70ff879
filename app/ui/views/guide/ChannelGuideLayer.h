#pragma once

#include "2d/Layer.h"
#include "records/SpectrumBand.h"
#include "ui/views/common/PlotClip.h"
#include "ui/views/guide/ChannelGuidePopoverLayer.h"

#include <vector>

class AppState;
class ChannelGuideButton;
class ViewHost;
struct LayerFactory;
namespace kite {
class DrawNode;
class Sprite;
} // namespace kite

// The Wi-Fi channel plan of the selected band over the spectrum and
// waterfall plots. The corner icon switches the guide on and off; on, the
// plan's channels are buttons at their place on the frequency axis, and a
// tapped channel is highlighted (the plot around it dimmed) with a popover
// naming it; dragging moves the highlight to the nearest channel. When
// the instrument can, the selected channel also becomes its sweep range,
// sent once a drag ends.
class ChannelGuideLayer : public kite::Layer, public ChannelGuidePopoverLayerDelegate {
public:
    static ChannelGuideLayer* create();
    static ChannelGuideLayer* create(AppState& state, ViewHost* host);

    bool init() override;
    void draw(kite::Renderer* renderer, const kite::Mat4& transform, uint32_t flags) override;
    void visit(kite::Renderer* renderer, const kite::Mat4& parentTransform, uint32_t parentFlags) override;
    void channelGuidePopoverDidClose(ChannelGuidePopoverLayer* popover) override;

    // Lays out the plan's buttons; their number, 0 without a plan or with
    // the guide off.
    int showChannelButtons();
    void highlightSelectedChannel();
    void clearHighlight();
    int currentGuideType() const;
    // The buttons stay within this many points of the layer's top (the
    // spectrum's part when the layer also covers the waterfall); 0, the
    // whole layer.
    void setButtonRoom(float room);

    bool onTouchBegan(kite::Touch* touch, kite::Event* event) override;
    void onTouchMoved(kite::Touch* touch, kite::Event* event) override;
    void onTouchEnded(kite::Touch* touch, kite::Event* event) override;
    void onTouchCancelled(kite::Touch* touch, kite::Event* event) override;
    bool onIconTouchBegan(kite::Touch* touch, kite::Event* event);
    void onIconTouchEnded(kite::Touch* touch, kite::Event* event);
    void onButtonTapped(ChannelGuideButton* button);

    int selectedChannel() const { return selectedChannel_; }
    bool isDragging() const { return dragging_; }
    kite::Sprite* expandIcon() const { return expandIcon_; }
    kite::DrawNode* drawNode() const { return drawNode_; }
    ChannelGuidePopoverLayer* popover() const { return popover_; }
    const std::vector<ChannelGuideButton*>& channelButtons() const { return channelButtons_; }

protected:
    friend struct LayerFactory;
    ChannelGuideLayer(AppState& state, ViewHost* host);
    ~ChannelGuideLayer() override;

private:
    ViewHost* host() const;
    bool takesPlotTouch() const;
    void selectNearest(kite::Touch* touch);
    void removeButtonsFrom(size_t count);
    void updateZoomRequest(bool highlighted);

    AppState* state_;
    ViewHost* host_;
    float buttonRoom_ = 0.0f;
    bool refreshRequested_ = false;
    int cachedGuide24_ = 0;
    int cachedGuide5_ = 0;
    int cachedGuide6E_ = 0;
    // The band at the last rebuild: a band switch changes the plan in use
    // as a plan change does.
    SpectrumBand cachedBand_ = SpectrumBand::Ghz2p4;
    bool cachedGuideVisible_ = true;
    int cachedSelectedChannel_ = 0;
    bool dragging_ = false;
    kite::Sprite* expandIcon_ = nullptr;
    std::vector<ChannelGuideButton*> channelButtons_;
    kite::DrawNode* drawNode_ = nullptr;
    ChannelGuidePopoverLayer* popover_ = nullptr;
    int selectedChannel_ = -1;
    PlotClip clip_;
};
