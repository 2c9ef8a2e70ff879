#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

// The lowest stamp an event recorded within the last span (by the monotonic
// clock) can carry, whatever the stamping clock did meanwhile: pruning the
// live history below it never deletes a recent event. The scene stamps by the
// recording clock (records/RecordingClock.h), so that this is also the first
// stamp of the last day of recording, where the live window starts.
//
// Between two steps of the clock, a stamp is the monotonic time plus a
// fixed offset; so every event of the last span is stamped at or after the
// monotonic time a span ago plus the lowest offset seen within the span. The
// offsets are watched once a frame; offsets within a second of each other
// count as the lower one, which keeps the record to a few entries under the
// slow adjustments a time service makes.
class RecentStampFloor {
public:
    explicit RecentStampFloor(int64_t spanMs) : spanMs_(spanMs) {}

    // The two clocks read together, at least once a frame.
    void observe(int64_t wallMs, int64_t monotonicMs);
    // The lowest stamp of an event of the span before the last observation;
    // the lowest time there is before any.
    int64_t lowestRecentStamp() const;

    static constexpr int64_t sameOffsetMs = 1000;
    static constexpr size_t maxEntries = 4096;

private:
    struct Low {
        int64_t seenAtMs; // monotonic
        int64_t offsetMs; // wall clock less monotonic clock
    };

    int64_t spanMs_;
    int64_t lastMonotonicMs_ = 0;
    // Offsets rising from front to back; each the lowest seen since it was.
    std::deque<Low> lows_;
};
