#pragma once

#include <atomic>
#include <cstdint>
#include <limits>

// The clock the live history is stamped, windowed and trimmed by: the
// monotonic clock plus the highest offset to the wall clock seen so far.
// It reads as the wall clock until the wall clock is set back; then it goes
// on from where it was at the monotonic clock's pace (never stamping an
// event before one already recorded, so that a day of recording is never
// hidden behind a corrected clock nor drawn over by what follows), and a
// clock set forward becomes a gap. Its stamps are the history file's
// ordinary millisecond stamps, readable as they always were.
class RecordingClock {
public:
    // The stamp for a moment at which the two clocks read wallMs and
    // monotonicMs. Safe from any thread.
    int64_t stamp(int64_t wallMs, int64_t monotonicMs)
    {
        const int64_t offset = wallMs - monotonicMs;
        int64_t held = offset_.load(std::memory_order_relaxed);
        while (offset > held && !offset_.compare_exchange_weak(held, offset, std::memory_order_relaxed)) {
        }
        return monotonicMs + (offset > held ? offset : held);
    }

private:
    std::atomic<int64_t> offset_{std::numeric_limits<int64_t>::min()};
};

// The program's one recording clock, read at the system's two clocks:
// every live event, the live window's ends and the stamps compared with
// them come from it.
int64_t recordingTimeMillis();
