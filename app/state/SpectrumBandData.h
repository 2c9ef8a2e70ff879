#pragma once

#include "state/PeakMarker.h"
#include "state/SweepHistory.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// The derived traces of a band, in their storage order.
enum class TraceKind : int32_t { Raw = 0, Decay = 1, MaxHold = 2, MinHold = 3, Average = 4 };

// The sweep history of one spectrum band with the traces, peaks and heat map
// the spectrum view derives from it. Every member is guarded by
// AppState::traceMutex. The derived traces and peak lists live inline,
// sized for the widest band, so the per-frame view code allocates nothing.
struct SpectrumBandData {
    static constexpr int32_t maxPoints = 768;
    static constexpr int32_t traceCount = 5;
    static constexpr int32_t peaksPerTrace = 5;
    static constexpr int32_t defaultSweepCapacity = 216010;

    // points: the most points a sweep of this band has (256, 512 or 768).
    explicit SpectrumBandData(int32_t points, int32_t capacity = defaultSweepCapacity);

    // Points per sweep this buffer is sized for.
    int32_t points() const { return points_; }

    // Appends one sweep, first dropping the oldest one when the history
    // holds sweepCapacity records; sets tracesStale. False when the sweep
    // has more levels than points().
    bool appendSweep(std::span<const float> levels, int64_t timeMs);

    // Back to the state after construction as far as the spectrum view
    // knows it: no sweeps, no heat map, everything marked for redraw. The
    // derived traces' values are left as they are.
    void reset();

    // Forgets the heat map so that the view rebuilds it from the sweeps.
    void resetHeatMap();

    float* trace(TraceKind kind) { return traces[static_cast<size_t>(kind)].data(); }
    const float* trace(TraceKind kind) const { return traces[static_cast<size_t>(kind)].data(); }

    const int32_t sweepCapacity;
    SweepHistory sweeps;
    int32_t pointCount = -1; // points of each stored sweep; -1 until one is stored
    bool tracesStale = false;
    std::array<std::array<float, maxPoints>, traceCount> traces{};
    int32_t tracePointCount = 0;
    std::array<std::array<PeakMarker, peaksPerTrace>, traceCount> tracePeaks{};
    bool tracesNeedRedraw = false;

    // Density counts, row-major (row x heatMapColumns + column); row 0 is
    // the band's minimum amplitude.
    std::vector<uint16_t> heatMapCounts;
    float heatMapMaxCount = 0.0f;
    int32_t heatMapColumns = 0;
    int32_t heatMapRows = 0;
    bool heatMapRebuild = true;
    bool heatMapChanged = false;
    bool waterfallDirty = true;

private:
    int32_t points_;
};
