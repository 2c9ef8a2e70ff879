#pragma once

#include "records/SpectrumBand.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// The overlay's band-edge texts: the frequencies at the left and right end
// of a band (the sub-GHz ones by region; unknown regions read as USA).
std::pair<std::string, std::string> bandEdgeTexts(SpectrumBand band, SubGhzRegion region);

// One axis label: its value's text, its height in the plot, and whether it
// is shown (a label pushed up off the band-edge bar hides).
struct AxisLabel {
    std::string text;
    float y;
    bool shown;
};

// Where axis label i may sit: from bottom to top points of the plot.
struct AxisLimits {
    float bottom;
    float top;
};
using AxisLimitsOf = std::function<AxisLimits(size_t label)>;

// The spectrum amplitude axis from lo to hi dBm over a plot of the given
// height, one label per step dB (10, or 20 in the small split view); the
// unit goes on the first, the last and the label after a hidden one.
// watts writes the levels in watts with an SI prefix.
std::vector<AxisLabel> amplitudeAxisLabels(float lo, float hi, float height, double step, bool watts,
                                           const AxisLimitsOf& limits);

// The waterfall's time axis for a display window of windowMs: D + 1 labels
// from the whole window at the bottom to 0 at the top (always hidden);
// none for a window of 1001 ms or less.
std::vector<AxisLabel> timeAxisLabels(int64_t windowMs, float height, const AxisLimitsOf& limits);

// A level as an axis text: dBm with the given decimals, or watts.
std::string axisLevelText(float dbm, unsigned decimals, bool watts);
