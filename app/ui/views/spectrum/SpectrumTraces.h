#pragma once

#include "state/PeakMarker.h"

#include <cstddef>

struct SpectrumBandData;

// How the derived traces of a band follow its sweeps (seconds and dB).
struct TraceWindows {
    float holdSeconds = 1.0f;    // the decay trace never falls below these sweeps' maximum
    float decayDb = 2.0f;        // what the decay trace sinks per computation
    float averageSeconds = 1.0f; // the average trace's window
    float sweepSeconds = 0.1f;   // the instrument's interval between sweeps
};

// Sweeps a window of seconds spans at one sweep per interval, truncated and
// at most records; a window the interval cannot divide into a count (an
// interval of 0, a NaN) and a negative one span every record.
size_t windowRecords(float seconds, float sweepSeconds, size_t records);

// Recomputes the raw, decay, max-hold, min-hold and average traces of a
// band from its newest sweeps and their peak lists, when tracesStale is set;
// clears it and sets tracesNeedRedraw. The first computation after a reset
// (tracePointCount 0) seeds every trace with the newest sweep. Comparisons
// are ordered, so a NaN level never replaces a stored value and a stored
// NaN is never replaced by the hold rules. Callers hold traceMutex.
void updateBandTraces(SpectrumBandData& band, const TraceWindows& windows);

// Fills peaks[0, peakCount) with the highest of count values, highest
// first; an equal level does not displace an earlier point, and a NaN can
// fill an empty entry but never displaces a number. Unused entries are
// empty (index -1, NaN).
void findPeaks(const float* values, int count, PeakMarker* peaks, unsigned peakCount);
