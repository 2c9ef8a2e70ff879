/*
 * Ties a band's sweep history to the flags that tell the view what to derive again: a stored sweep
 * makes the traces stale, and a reset also asks for a new heat map and waterfall.
 */
#include "state/SpectrumBandData.h"

#include <algorithm>

// The clamp is repeated because points_ is declared last and so is not yet set when sweeps is
// built; 1000 becomes 768 in both.
SpectrumBandData::SpectrumBandData(int32_t points, int32_t capacity)
    : sweepCapacity(capacity), sweeps(static_cast<size_t>(std::clamp(points, 1, maxPoints)), capacity),
      points_(std::clamp(points, 1, maxPoints))
{}

bool SpectrumBandData::appendSweep(std::span<const float> levels, int64_t timeMs)
{
    if (!sweeps.append(levels, timeMs))
        return false;
    tracesStale = true;
    return true;
}

void SpectrumBandData::reset()
{
    sweeps.clear();
    pointCount = -1;
    tracesStale = true;
    tracePointCount = 0;
    for (auto& peaks : tracePeaks)
        peaks.fill(PeakMarker{});
    tracesNeedRedraw = false;
    resetHeatMap();
    waterfallDirty = true;
}

void SpectrumBandData::resetHeatMap()
{
    heatMapCounts = {};
    heatMapMaxCount = 0.0f;
    heatMapColumns = 0;
    heatMapRows = 0;
    heatMapChanged = false;
    heatMapRebuild = true;
}
