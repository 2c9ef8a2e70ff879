#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "history/HistoryWorkControl.h"
#include "history/RecentStampFloor.h"

class HistoryDatabase;

// Keeps the live history to the last day of recording on a thread of its
// own, once a minute of the steady clock: the recording goes on whether the
// window shows or not (a minimised window draws no frames), so the trim
// cannot wait for frames, and a trim on the main thread would hold the
// screen for as long as its delete takes. Each trim deletes in bounded
// steps, so that the writers never wait long behind it.
//
// What goes is every event stamped more than a margin before the lowest
// stamp an event of the last span of recording can carry (SharedStampFloor,
// fed from this thread's own readings of the two clocks): after a step of
// the wall clock either way, nothing recorded within the span goes. The live
// window starts at the same floor (floor()), so that what the trim keeps of
// the span is what the views show and Save Capture writes.
class HistoryTrimmer {
public:
    struct Timing {
        int64_t spanMs = 86'400'000;
        int64_t marginMs = 60'000;
        int64_t intervalMs = 60'000;
        // How often the thread reads the clocks: a step of the wall clock
        // is seen within this.
        std::chrono::milliseconds lookPeriod{1000};
        // The ids one step of a trim's delete covers.
        int64_t idsPerStep = 1024;
    };

    // held, when given, tells when the live history is not to be trimmed
    // (a capture replays): the trim waits, its minute unused.
    HistoryTrimmer(HistoryDatabase& history, Timing timing, std::function<bool()> held = {});
    // Stops the thread after the step of a trim under way.
    ~HistoryTrimmer();
    HistoryTrimmer(const HistoryTrimmer&) = delete;
    HistoryTrimmer& operator=(const HistoryTrimmer&) = delete;

    // One look at given readings of the recording clock (ms since the epoch,
    // what the live history is stamped by) and
    // the monotonic clock (ms): trims when an interval has passed since the
    // last trim and the history is open. True when it trimmed. The thread
    // calls it with the system's clocks; tests call it with their own and
    // start no thread.
    bool look(int64_t wallMs, int64_t monotonicMs);
    // Starts the thread (false, logged, when it cannot start).
    bool start();
    void stop();

    // The bound of the last trim (events stamped at or before it went) and
    // the events it deleted.
    int64_t lastBound() const;
    uint64_t lastDeleted() const;

    // The floor each look feeds, for the live window to start at.
    std::shared_ptr<const SharedStampFloor> floor() const { return floor_; }

private:
    void run();

    HistoryDatabase& history_;
    Timing timing_;
    std::function<bool()> held_;
    // Locked on its own: the window reads it from the main thread.
    const std::shared_ptr<SharedStampFloor> floor_;
    mutable std::mutex mutex_; // the fields below
    bool trimmedOnce_ = false;
    int64_t lastTrimMs_ = 0; // monotonic
    int64_t lastBound_ = 0;
    uint64_t lastDeleted_ = 0;
    // One trim at a time: the thread's and a test's never overlap.
    std::mutex trimMutex_;
    // Cancelled by stop: a trim under way ends at its next step.
    HistoryWorkControl control_;

    std::atomic<bool> stopping_{false};
    std::thread thread_;
};
