#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace kite {

// Paces the run loop: measures one frame pass on the monotonic clock and
// sleeps for what is left of the interval. The sleep is clamped to
// [0, interval], so a clock that jumps cannot freeze the window.
class FramePacer {
public:
    using Clock = std::function<std::chrono::microseconds()>;
    using Sleep = std::function<void(std::chrono::microseconds)>;

    FramePacer();
    FramePacer(Clock clock, Sleep sleep);

    // Marks the start of a frame pass.
    void beginFrame();
    // Sleeps for the rest of the interval after the pass; returns the sleep.
    std::chrono::microseconds endFrame(int64_t intervalMilliseconds);

    // The remaining time of a pass that took `elapsed`, in [0, interval].
    static std::chrono::microseconds remaining(std::chrono::microseconds elapsed, int64_t intervalMilliseconds);

private:
    Clock _clock;
    Sleep _sleep;
    std::chrono::microseconds _start{0};
};

} // namespace kite
