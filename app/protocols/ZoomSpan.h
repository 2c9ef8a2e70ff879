#pragma once

#include <cstdint>

class AppState;

// The bins of a band's sweep that the channel selection covers, for the
// settings commands that narrow a sweep: the band runs from lowMHz to
// highMHz in `scale` bin steps.
struct ZoomSpan {
    bool active = false;
    uint16_t firstBin = 0;
    uint16_t binCount = 0;
};

struct ZoomBand {
    float lowMHz;
    float highMHz;
    float scale;
};

// The span of the channel selection (edges clamped into the band), or an
// inactive span when there is no selection or nothing of it is left.
ZoomSpan zoomSpanFor(const ZoomBand& band, bool selectionActive, float edgeA, float edgeB);
ZoomSpan zoomSpanFor(const ZoomBand& band, const AppState& state);

// Flag, first bin and count as the settings commands carry them: the flag
// at `flag`, then the first bin and the count big-endian from `bins`.
void writeZoomSpan(const ZoomSpan& span, uint8_t* flag, uint8_t* bins);
