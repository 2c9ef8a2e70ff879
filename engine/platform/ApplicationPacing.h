#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace kite {

// Paces the run loop to fixed deadlines on the monotonic clock: the first
// frame pass's start plus whole intervals. A pass that presents waits for
// the next deadline just before it shows its frame (waitForPresent), so
// frames reach the screen on the grid however long their drawing took;
// a pass that presents nothing sleeps until the next deadline after it. A pass that ends on or after its deadline is
// not held back: the next pass starts at once and the grid moves to that moment, so a frame late by a little costs a
// little, never a whole interval, and no burst of catch-up frames follows. A wake-up late by up to wakeSlack keeps the
// grid, so the rate holds; a later one moves the grid to the pass's start, so one long interval is not followed by a
// short one. The sleep stays within [0, interval], so a clock that jumps cannot freeze the window; one that steps back
// restarts the grid.
class FramePacer {
public:
    using Clock = std::function<std::chrono::microseconds()>;
    using Sleep = std::function<void(std::chrono::microseconds)>;

    // The lateness of a pass's start after its deadline that keeps the grid.
    static constexpr std::chrono::microseconds wakeSlack{2000};

    FramePacer();
    FramePacer(Clock clock, Sleep sleep);

    // Marks the start of a frame pass; the first one anchors the deadlines,
    // as does one that starts more than wakeSlack after its deadline (after
    // a pass that slept at its end; one that waited before its present
    // starts when the present is done).
    void beginFrame();
    // Sleeps until the next deadline, just before the pass's frame is
    // presented; a wake-up later than wakeSlack moves the grid to it.
    // Returns the sleep.
    std::chrono::microseconds waitForPresent(int64_t intervalMilliseconds);
    // Ends a pass: without a wait for its present, sleeps until the next
    // deadline; after one, goes on at once. Returns the sleep.
    std::chrono::microseconds endFrame(int64_t intervalMilliseconds);

    // The deadline after a pass that ends at now, when the last one was
    // previous: previous + interval while that is still ahead, else now (the
    // pass was late and the grid moves to it). A grid more than an interval
    // ahead of now (the clock stepped back) restarts at now + interval; an
    // interval below 1 is now itself.
    static std::chrono::microseconds nextDeadline(std::chrono::microseconds previous, std::chrono::microseconds now,
                                                  std::chrono::microseconds interval);

private:
    std::chrono::microseconds sleepUntilNextDeadline(int64_t intervalMilliseconds);

    Clock _clock;
    Sleep _sleep;
    std::optional<std::chrono::microseconds> _deadline;
    std::optional<int64_t> _interval;
    bool _presentWaited = false;
};

} // namespace kite
