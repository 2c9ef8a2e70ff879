#pragma once

#include "history/HistoryEvent.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// What one replay step takes in of its window, chosen from the events'
// ids, times and kinds before any data is read: no capture, however dense,
// makes a step read more than the views can show. The newest sweeps come at
// their full rate (the traces, the heat map and the channel levels use
// those); older ones one per row of the waterfall's finest grid, the newest
// of each; the newest scans of the access-point window; and nothing before
// the last clearing of the traces.
struct ReplayStepLimits {
    // Rows of the waterfall's finest grid over the window: the layer's rows
    // are each at least two of them on any screen.
    static constexpr int64_t windowRows = 4096;
    static constexpr size_t newestSweeps = 512;
    static constexpr size_t newestScans = 256;

    int64_t gridStartMs = 0; // where the rows of the window begin
    int64_t rowMs = 1;       // one row of the grid
    int64_t scansFromMs = 0; // older scans are not shown

    // The limits of a window from startMs spanning spanMs.
    static ReplayStepLimits forWindow(int64_t startMs, int64_t spanMs, int64_t scansFromMs);
    // The grid row of a time.
    int64_t rowOf(int64_t timeMs) const;
};

class ReplayStepSelection {
public:
    explicit ReplayStepSelection(const ReplayStepLimits& limits);

    // The events of the window, in id order; their data is not needed.
    void add(const HistoryEvent& event);

    // Whether the traces were cleared in the window: every event added
    // before the clearing is forgotten.
    bool cleared() const { return cleared_; }
    // The ids of the sweeps to read, in id order.
    std::vector<int64_t> sweepIds() const;
    // The ids of the scans to read, oldest first.
    std::vector<int64_t> scanIds() const;

private:
    struct Sweep {
        int64_t id;
        int64_t appStateId;
        int64_t row;
    };
    void thin(const Sweep& sweep);

    ReplayStepLimits limits_;
    bool cleared_ = false;
    // Older sweeps, at most one per settings row and grid row in a row.
    std::vector<Sweep> thinned_;
    // The newest sweeps, a ring of newestSweeps oldest at newestHead_.
    std::vector<Sweep> newest_;
    size_t newestHead_ = 0;
    // The newest scans, a ring the same way.
    std::vector<int64_t> scans_;
    size_t scansHead_ = 0;
};
