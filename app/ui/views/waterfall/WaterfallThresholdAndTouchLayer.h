#pragma once

#include "renderer/CallbackCommand.h"
#include "ui/views/common/FrameTimedLayer.h"
#include "ui/views/common/ViewTouches.h"

#include <cstdint>
#include <vector>

class AppState;
class ViewHost;
struct LayerFactory;
namespace kite {
class DrawNode;
class Label;
class Sprite;
class Touch;
} // namespace kite

enum class WaterfallDragMode { None = 0, Pinch = 1, LowerMarker = 2, UpperMarker = 3 };

// Over the waterfall of the selected band: the two thresholds of its
// colour scale as bubbles at the right edge, dragged to move them; a
// pinch or the up and down arrow keys step the display window through
// its fixed lengths while the scene's scaling popover shows it. During a
// drag and for a second after, lines, value boxes and a colour bar show
// how levels map to colours. Everything is clipped to the plot rectangle.
class WaterfallThresholdAndTouchLayer : public FrameTimedLayer {
public:
    static WaterfallThresholdAndTouchLayer* create();
    static WaterfallThresholdAndTouchLayer* create(AppState& state, ViewHost* host);

    bool init() override;
    void onExit() override;
    void draw(kite::Renderer* renderer, const kite::Mat4& transform, uint32_t flags) override;
    void visit(kite::Renderer* renderer, const kite::Mat4& parentTransform, uint32_t parentFlags) override;

    bool onTouchBegan(kite::Touch* touch, kite::Event* event) override;
    void onTouchMoved(kite::Touch* touch, kite::Event* event) override;
    void onTouchEnded(kite::Touch* touch, kite::Event* event) override;
    void onTouchCancelled(kite::Touch* touch, kite::Event* event) override;
    void onKeyPressed(kite::EventKeyboard::KeyCode key, kite::Event* event) override;

    void setShowsSubGHzBand(bool on) { showsSubGHzBand_ = on; }
    bool showsSubGHzBand() const { return showsSubGHzBand_; }
    void setShows24GHzBand(bool on) { shows24GHzBand_ = on; }
    bool shows24GHzBand() const { return shows24GHzBand_; }
    void setShows5GHzBand(bool on) { shows5GHzBand_ = on; }
    bool shows5GHzBand() const { return shows5GHzBand_; }
    void setShows6EBand(bool on) { shows6EBand_ = on; }
    bool shows6EBand() const { return shows6EBand_; }
    // The waterfall's rectangle in the layer; the zero rectangle means the
    // layer's own bounds.
    void setPlotRect(const kite::Rect& rect) { plotRect_ = rect; }
    kite::Rect getPlotRect() const { return plotRect_; }

    // One step of the display window, shorter or longer: shows it on the
    // popover and asks for a history reload; false without a popover.
    bool stepDisplayWindow(bool shorter);

    WaterfallDragMode dragMode() const { return dragMode_; }
    float labelFade() const { return labelFade_; }
    int64_t lastKeyTime() const { return lastKeyTime_; }
    kite::Sprite* lowerMarker() const { return lowerMarker_; }
    kite::Sprite* upperMarker() const { return upperMarker_; }
    kite::Label* lowerLabel() const { return lowerLabel_; }
    kite::Label* upperLabel() const { return upperLabel_; }
    kite::DrawNode* drawNode() const { return drawNode_; }

protected:
    friend struct LayerFactory;
    WaterfallThresholdAndTouchLayer(AppState& state, ViewHost* host) : state_(&state), host_(host) {}
    ~WaterfallThresholdAndTouchLayer() override;

private:
    ViewHost* host() const;
    kite::Rect plot() const;
    // The band's amplitude range with the attenuation offset; 0 ... 1
    // without a band.
    void levelRange(float& lo, float& hi) const;
    void hidePopover();
    void placeMarker(kite::Sprite* marker, float y, const kite::Rect& p);
    void drawThreshold(bool lower, float y, const kite::Rect& p, const kite::Color4F& colour);
    void drawColourBar(float yL, float yU, const kite::Rect& p, const uint8_t* colours);

    AppState* state_;
    ViewHost* host_;
    bool showsSubGHzBand_ = false;
    bool shows24GHzBand_ = false;
    bool shows5GHzBand_ = false;
    bool shows6EBand_ = false;
    float fontSize_ = 10.0f;
    int64_t lastKeyTime_ = 0;
    float labelFade_ = 0.0f;
    kite::Size templateSize_;
    kite::Rect plotRect_;
    HeldTouches activeTouches_;
    WaterfallDragMode dragMode_ = WaterfallDragMode::None;
    kite::Vec2 pinchTravel_;
    kite::Sprite* lowerMarker_ = nullptr;
    kite::Sprite* upperMarker_ = nullptr;
    kite::Label* lowerLabel_ = nullptr;
    kite::Label* upperLabel_ = nullptr;
    kite::DrawNode* drawNode_ = nullptr;
    kite::CallbackCommand clipOn_;
    kite::CallbackCommand clipOff_;
};
