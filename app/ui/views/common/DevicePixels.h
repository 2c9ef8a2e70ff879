#pragma once

namespace kite {
class Node;
}

// The screen's device pixels seen from a node's own space, so that a
// marker placed from a clock moves on screen (and marks a frame) only
// when it moves by a whole pixel.

// Device pixels per point along x of the node's space: the screen's
// density, the view's design scale and the node's scale in the world.
float devicePixelsPerPoint(const kite::Node& node);
// The same along y.
float devicePixelsPerPointY(const kite::Node& node);

// x moved to the nearest whole device pixel at that density.
float onDevicePixel(float x, float pixelsPerPoint);
