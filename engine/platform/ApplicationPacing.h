#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace kite {

// Paces the run loop to fixed deadlines on the monotonic clock: the first
// frame pass's start plus whole intervals. After each pass it sleeps until
// the next deadline; a pass that overruns one waits for the first deadline
// still ahead, with no burst of catch-up frames. A late wake-up does not
// move the grid. The sleep stays within (0, interval], so a clock that
// jumps cannot freeze the window.
class FramePacer {
public:
    using Clock = std::function<std::chrono::microseconds()>;
    using Sleep = std::function<void(std::chrono::microseconds)>;

    FramePacer();
    FramePacer(Clock clock, Sleep sleep);

    // Marks the start of a frame pass; the first one anchors the deadlines.
    void beginFrame();
    // Sleeps until the next deadline; returns the sleep.
    std::chrono::microseconds endFrame(int64_t intervalMilliseconds);

    // The first deadline after now on the grid previous + n x interval. A
    // grid more than an interval ahead of now (the clock stepped back)
    // restarts at now + interval; an interval below 1 is now itself.
    static std::chrono::microseconds nextDeadline(std::chrono::microseconds previous, std::chrono::microseconds now,
                                                  std::chrono::microseconds interval);

private:
    Clock _clock;
    Sleep _sleep;
    std::optional<std::chrono::microseconds> _deadline;
    std::optional<int64_t> _interval;
};

} // namespace kite
