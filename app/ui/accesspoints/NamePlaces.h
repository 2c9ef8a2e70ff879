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

// Where a name stands: its centre height, and whether it is written at all.
struct NamePlace {
    float y = 0.0f;
    bool shown = true;
};

// The place of each name. A name keeps its own place where it covers no
// name placed before it, and where nothing hangs over it there; else it
// takes the nearest height that is free, below what hangs over it and
// inside the plot: a gap above or below a name in its way, or, below the
// guide, one of the lines of names under it. Names on their own places are
// placed first, then those the guide moves, each kind from the highest down. A
// name with no free height left is not written rather than written over
// another (its network keeps its marker, and its row in the tables).
std::vector<NamePlace> placeNames(const std::vector<NameBox>& names, const HangingDepth& guideDepth, float plotHeight);
