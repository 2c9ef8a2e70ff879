#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <mutex>

// The lowest stamp an event recorded within the last span (by the monotonic
// clock) can carry, whatever the stamping clock did meanwhile: pruning the
// live history below it never deletes a recent event. The live history is
// stamped by the recording clock (records/RecordingClock.h), so that this is
// also the first stamp of the last day of recording, where the live window
// starts.
//
// Between two steps of the clock, a stamp is the monotonic time plus a
// fixed offset; so every event of the last span is stamped at or after the
// monotonic time a span ago plus the lowest offset in effect within the span.
// The offsets are watched at intervals; between two looks the clock may have
// stepped at any moment, so an offset counts as in effect until the next look
// that saw another. Offsets within a second of each other count as the lower
// one, which keeps the record to a few entries under the slow adjustments a
// time service makes.
class RecentStampFloor {
public:
    explicit RecentStampFloor(int64_t spanMs) : spanMs_(spanMs) {}

    // The two clocks read together, in the order read.
    void observe(int64_t wallMs, int64_t monotonicMs);
    // The lowest stamp of an event of the span before the last observation;
    // the lowest time there is before any.
    int64_t lowestRecentStamp() const;

    static constexpr int64_t sameOffsetMs = 1000;
    static constexpr size_t maxEntries = 4096;

private:
    static constexpr int64_t stillSeen = std::numeric_limits<int64_t>::max();

    struct Low {
        int64_t seenAtMs; // monotonic
        int64_t offsetMs; // wall clock less monotonic clock
        // The first look after seenAtMs that saw another offset: until then
        // this one may have been in effect.
        int64_t endedByMs = stillSeen;
    };

    int64_t spanMs_;
    int64_t lastMonotonicMs_ = 0;
    // Offsets rising from front to back; each the lowest seen since it was.
    std::deque<Low> lows_;
};

// The one floor of the live history, shared by the threads that use it: the
// trim's thread feeds it every second whether the window draws frames or not
// (minimised it draws none), and the live window's start, which every view,
// the trim range and Save Capture take, is read from it. A window that kept a
// floor of its own, fed by frames, would lose after a minimised day the
// offset the clock had before a step or a suspend, and start after events the
// trim still keeps.
class SharedStampFloor {
public:
    explicit SharedStampFloor(int64_t spanMs) : floor_(spanMs) {}

    void observe(int64_t wallMs, int64_t monotonicMs)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        floor_.observe(wallMs, monotonicMs);
    }

    int64_t lowestRecentStamp() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return floor_.lowestRecentStamp();
    }

private:
    mutable std::mutex mutex_;
    RecentStampFloor floor_;
};
