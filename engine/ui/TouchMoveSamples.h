#pragma once

#include "base/Vec2.h"

#include <cstdint>
#include <deque>

namespace kite::ui {

// The last few finger moves of a drag and the time each took, from which
// a scroll view takes the flick's velocity at release. Time comes from the
// monotonic clock, so a change of the wall clock during a drag neither
// invents nor cancels a flick.
class TouchMoveSamples {
public:
    static constexpr std::size_t CAPACITY = 5;

    // Milliseconds of the monotonic clock.
    static int64_t now();

    // Forgets the samples; the next move counts from timestamp.
    void reset(int64_t timestamp);
    // Adds a move made at timestamp, dropping the oldest beyond capacity.
    void gather(const Vec2& delta, int64_t timestamp);
    // Points per second over the kept moves; zero when they took no time
    // (or a negative one) or together lasted totalTimeThreshold or longer.
    Vec2 velocity(float totalTimeThreshold) const;

    const std::deque<Vec2>& displacements() const { return _displacements; }
    const std::deque<float>& timeDeltas() const { return _timeDeltas; }
    int64_t previousTimestamp() const { return _previousTimestamp; }

    // The duration of a flick's glide: the fourth root of a fifth of its
    // speed, in seconds.
    static float attenuatingDuration(const Vec2& initialVelocity);

private:
    std::deque<Vec2> _displacements;
    std::deque<float> _timeDeltas;
    int64_t _previousTimestamp = 0;
};

} // namespace kite::ui
