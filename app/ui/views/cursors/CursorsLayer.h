#pragma once

#include "2d/Layer.h"
#include "ui/views/cursors/CursorDrag.h"
#include "ui/views/cursors/CursorDrawing.h"

#include <array>

class AppState;
namespace kite {
class DrawNode;
}

// The measurement cursors over a plot, dragged by single touches. The
// positions live in the state's cursor settings, so the layer rebuilds its
// lines every frame and keeps only which pairs the touch in progress drags.
struct LayerFactory;

class CursorsLayer : public kite::Layer {
public:
    static CursorsLayer* create();
    // The same over a given state, for views that do not use the shared one.
    static CursorsLayer* create(AppState& state);

    bool init() override;
    void draw(kite::Renderer* renderer, const kite::Mat4& transform, uint32_t flags) override;

    void setShowsFrequencyCursors(bool on) { frequencyCursors_ = on; }
    bool showsFrequencyCursors() const { return frequencyCursors_; }
    void setWaterfallMode(bool on) { waterfallMode_ = on; }
    bool isWaterfallMode() const { return waterfallMode_; }
    void setColor(const kite::Color3B& colour) override { colour_ = colour; }
    const kite::Color3B& getColor() const override { return colour_; }

    // Whether a touch at p (the layer's points) would catch a cursor.
    bool isNearCursor(const kite::Vec2& p) const;

    bool onTouchBegan(kite::Touch* touch, kite::Event* event) override;
    void onTouchMoved(kite::Touch* touch, kite::Event* event) override;
    void onTouchEnded(kite::Touch* touch, kite::Event* event) override;
    void onTouchCancelled(kite::Touch* touch, kite::Event* event) override;

    // The node that draws one cursor's lines.
    kite::DrawNode* drawNode(CursorLineGroup group) const { return drawNodes_[static_cast<size_t>(group)]; }

protected:
    friend struct LayerFactory;
    explicit CursorsLayer(AppState& state) : state_(&state) {}
    ~CursorsLayer() override;

private:
    CursorPlot plot() const;

    AppState* state_ = nullptr;
    kite::Color3B colour_{0, 255, 0};
    // One node a cursor: a cursor dragged changes only the screen its
    // own lines cross, not the span between it and the other cursors.
    std::array<kite::DrawNode*, cursorLineGroupCount> drawNodes_{};
    CursorDrag drag_;
    bool frequencyCursors_ = true;
    bool waterfallMode_ = false;
};
