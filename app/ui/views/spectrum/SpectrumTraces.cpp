/*
 * Folds a band's sweeps into its stored traces and then ranks the highest points of each. Raw and
 * average are written afresh from the sweeps, while decay and the holds build on their own
 * previous values, so the decay trace depends on how often the computation runs. The band's point
 * count carries the state between calls: 0 makes the next computation seed the traces instead of
 * updating them. Peaks are searched last because they read the finished traces.
 */
#include "ui/views/spectrum/SpectrumTraces.h"

#include "state/SpectrumBandData.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Points of the newest sweeps: pointCount within the buffer's points, a
// negative count (taken as unsigned) meaning all of them.
size_t sweepPoints(const SpectrumBandData& band)
{
    return std::min(static_cast<size_t>(static_cast<uint32_t>(band.pointCount)), static_cast<size_t>(band.points()));
}

// The decay trace sinks by decayDb once, then rises to the maximum of the
// newest records.
void updateDecay(SpectrumBandData& band, size_t n, size_t records, float decayDb)
{
    float* decay = band.trace(TraceKind::Decay);
    const size_t newest = band.sweeps.size() - 1;
    for (size_t i = 0; i < records; ++i) {
        const float* levels = band.sweeps.levels(newest - i);
        // The sinking has to come before the first comparison. A stored -50 with a decay of 2
        // drops to -52, and sweeps of -60 and -51 then lift it to -51. A window of no records
        // leaves the trace untouched.
        if (i == 0) {
            for (size_t j = 0; j < n; ++j)
                decay[j] -= decayDb;
        }
        for (size_t j = 0; j < n; ++j) {
            if (levels[j] > decay[j])
                decay[j] = levels[j];
        }
    }
}

void updateAverage(SpectrumBandData& band, size_t n, size_t records)
{
    if (records == 0)
        return;
    float* average = band.trace(TraceKind::Average);
    const size_t newest = band.sweeps.size() - 1;
    // Overwrites the old average with the newest sweep, then adds the older ones. The mean is
    // taken over the levels as stored: -60 and -70 give -65.
    std::memcpy(average, band.sweeps.levels(newest), n * sizeof(float));
    for (size_t i = 1; i < records; ++i) {
        const float* levels = band.sweeps.levels(newest - i);
        for (size_t j = 0; j < n; ++j)
            average[j] += levels[j];
    }
    if (records >= 2) {
        const float k = static_cast<float>(records);
        for (size_t j = 0; j < n; ++j)
            average[j] /= k;
    }
}

// Looks at the newest sweep alone; earlier extremes survive in the stored traces themselves.
void updateHolds(SpectrumBandData& band, size_t n, const float* levels)
{
    float* maxHold = band.trace(TraceKind::MaxHold);
    float* minHold = band.trace(TraceKind::MinHold);
    for (size_t j = 0; j < n; ++j) {
        if (levels[j] > maxHold[j])
            maxHold[j] = levels[j];
        if (minHold[j] > levels[j])
            minHold[j] = levels[j];
    }
}

} // namespace

size_t windowRecords(float seconds, float sweepSeconds, size_t records)
{
    const float sweeps = seconds / sweepSeconds;
    // Testing the range before the cast matters, since converting an infinite, NaN or oversized
    // float to an integer is undefined. With an interval of 0.25, 0.9 seconds is 3.6 sweeps and
    // yields 3.
    if (sweeps >= 0.0f && sweeps < static_cast<float>(records))
        return static_cast<size_t>(sweeps);
    return records;
}

void updateBandTraces(SpectrumBandData& band, const TraceWindows& windows)
{
    if (!band.tracesStale)
        return;
    const size_t records = band.sweeps.size();
    // A point count of 0 makes the next sweep seed the traces, and the redraw flag lets the view
    // drop what it showed. Returning here also keeps the index of the newest sweep from wrapping
    // below zero.
    if (records == 0) {
        band.tracePointCount = 0;
        band.tracesStale = false;
        band.tracesNeedRedraw = true;
        return;
    }
    const size_t n = sweepPoints(band);
    const float* newest = band.sweeps.levels(records - 1);
    std::memcpy(band.trace(TraceKind::Raw), newest, n * sizeof(float));
    // Seeding keeps the decay and hold rules from comparing against values left from before the
    // reset.
    if (band.tracePointCount == 0) {
        for (TraceKind kind : {TraceKind::Decay, TraceKind::MaxHold, TraceKind::MinHold, TraceKind::Average})
            std::memcpy(band.trace(kind), newest, n * sizeof(float));
    } else {
        updateDecay(band, n, windowRecords(windows.holdSeconds, windows.sweepSeconds, records), windows.decayDb);
        updateAverage(band, n, windowRecords(windows.averageSeconds, windows.sweepSeconds, records));
        updateHolds(band, n, newest);
    }
    band.tracePointCount = static_cast<int32_t>(n);
    for (int32_t kind = 0; kind < SpectrumBandData::traceCount; ++kind)
        findPeaks(band.traces[static_cast<size_t>(kind)].data(), static_cast<int>(n),
                  band.tracePeaks[static_cast<size_t>(kind)].data(), SpectrumBandData::peaksPerTrace);
    band.tracesStale = false;
    band.tracesNeedRedraw = true;
}

// Keeps a sorted list by insertion. With three entries, the values -70, -50, -60, -40 end as -40,
// -50, -60 at points 3, 1, 2; the last value pushes -70 out.
void findPeaks(const float* values, int count, PeakMarker* peaks, unsigned peakCount)
{
    std::fill(peaks, peaks + peakCount, PeakMarker{});
    for (int j = 0; j < count; ++j) {
        const float x = values[j];
        unsigned k = 0;
        while (k < peakCount && !peaks[k].empty() && !(x > peaks[k].level))
            ++k;
        if (k == peakCount)
            continue;
        // Moves the entries from k on down one place and drops the last. The ranges overlap, so
        // the copy runs from the back; a forward copy would repeat entry k. The test above keeps k
        // inside the list, also when the list has no entries.
        std::copy_backward(peaks + k, peaks + peakCount - 1, peaks + peakCount);
        peaks[k] = PeakMarker{j, x};
    }
}
