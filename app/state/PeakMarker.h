#pragma once

#include <cstdint>
#include <limits>

// One marked peak of a trace or of the waterfall: the sample index (-1 for
// none) and its level in dBm (NaN for none).
struct PeakMarker {
    int32_t index = -1;
    float level = std::numeric_limits<float>::quiet_NaN();

    bool empty() const { return index < 0; }
};
