#pragma once

#include <functional>
#include <vector>

// A network's name over the spectrum plot, in the plot's points: centred
// across at x and up at y, where its marker puts it.
struct NameBox {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// How far below the plot's top something hangs over the span from left to
// right: the expanded channel guide's buttons; 0 where nothing does.
using HangingDepth = std::function<float(float left, float right)>;

// The centre height of each name. A name keeps its own place unless the
// guide's buttons hang over it; such a name moves below them, and below
// every name already placed that it would cover, a gap away from each, in
// the order of the places they had (the highest first). None goes below
// the plot's bottom: a name with no room left stands there.
std::vector<float> placeNames(const std::vector<NameBox>& names, const HangingDepth& guideDepth, float plotHeight);
