#pragma once

#include "records/PowerChannelSettings.h"

#include <cstdint>
#include <vector>

// The power-trace histories of one channel: the live one, filled by the
// device thread under AppState::powerMutex, or the reference one, filled
// only by a grab or a settings load on the main thread.
struct PowerChannel {
    PowerChannelSettings settings;
    std::vector<std::vector<float>> history;          // one entry per triggered trace, oldest first
    std::vector<std::vector<float>> processedHistory; // (x, y) drawing pairs per entry of history
    std::vector<float> alpha;                         // opacity of each processed trace
    std::vector<float> rollingHistory;                // decimated rolling samples, arrival order
    std::vector<float> processedRollingHistory;       // (x, y) drawing pairs of the newest samples

    // Live channel: the power view must rebuild its drawing lists.
    bool dirty = false;

    // Reference channel: what was in force when the grab was taken.
    int32_t maxRollPointsNeeded = 0;
    int32_t timeScaleIndex = -1;
    int32_t amplitudeScaleIndex = -1;
    bool isValid = false;

    // Appends a copy of the trace to history and marks the channel dirty.
    bool appendTrace(const std::vector<float>& trace);

    // Appends the samples to rollingHistory and marks the channel dirty;
    // false (nothing changed) for an empty list.
    bool appendRollingSamples(const std::vector<float>& samples);

    // Empties the five lists.
    void clearLists();

    // Empties the lists and forgets the grab (the reference becomes empty);
    // the settings are left alone.
    void clearReference();

    // Makes this channel a reference copy of live: the newest processed
    // trace with its opacity, and the traces not yet processed.
    void grabFrom(const PowerChannel& live, int32_t tracePoints, int32_t timeScale, int32_t amplitudeScale);
};
