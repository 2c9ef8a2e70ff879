#pragma once

#include "renderer/CallbackCommand.h"

namespace kite {
class Node;
class Renderer;
} // namespace kite

// Clips what a plot layer's children draw to the layer's rectangle: a
// command turning the scissor on before them and one turning it off after,
// both at the layer's global z-order. The layer's parent is the scene at
// the origin, so its position serves unconverted as the clip's corner.
class PlotClip {
public:
    // extraHeight grows the clip above the layer, for layers that draw on
    // their top edge.
    explicit PlotClip(const kite::Node& layer, float extraHeight = 0.0f);
    PlotClip(const PlotClip&) = delete;
    PlotClip& operator=(const PlotClip&) = delete;

    void begin(kite::Renderer* renderer);
    void end(kite::Renderer* renderer);

private:
    const kite::Node& layer_;
    float extraHeight_;
    kite::CallbackCommand begin_;
    kite::CallbackCommand end_;
};
