/*
 * Turns an inner container's extent and offset along one axis into a bar's length and lower end,
 * keeping no state between calls.
 */
#include "ui/ScrollBarGeometry.h"

#include <algorithm>
#include <cmath>

namespace kite::ui {

namespace {

constexpr float kOutOfBoundaryStretch = 20.0f;

} // namespace

float ScrollBarGeometry::length(float innerMeasure, float viewMeasure, float out, float marginForLength)
{
    const float denominator = out != 0.0f ? innerMeasure + std::fabs(out) * kOutOfBoundaryStretch : innerMeasure;
    // A view and content of no extent have no bar to show.
    if (denominator <= 0.0f) {
        return 0.0f;
    }
    // Content 1000, view 500, no margin gives 500 * 500 / 1000 = 250; pulled 50 past an edge, it
    // is 250000 / 2000 = 125.
    return std::fabs(viewMeasure - 2.0f * marginForLength) * viewMeasure / denominator;
}

float ScrollBarGeometry::position(float innerMeasure, float viewMeasure, float innerPosition, float out, float length,
                                  float marginForLength)
{
    float span = innerMeasure - viewMeasure;
    if (out != 0.0f) {
        span += std::fabs(out);
    }
    const float ratio = span == 0.0f ? 0.0f : std::clamp(-innerPosition / span, 0.0f, 1.0f);
    return (viewMeasure - length - 2.0f * marginForLength) * ratio + marginForLength;
}

} // namespace kite::ui
