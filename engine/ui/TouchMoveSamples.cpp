/*
 * Keeps a short window of drag moves in two parallel queues, displacement and seconds, and
 * averages them into a velocity. A drag starts with reset(), then calls gather() for each move.
 */
#include "ui/TouchMoveSamples.h"

#include <chrono>
#include <cmath>

namespace kite::ui {

int64_t TouchMoveSamples::now()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void TouchMoveSamples::reset(int64_t timestamp)
{
    // Without a reset, the first move would be timed from the previous drag, or from zero.
    _displacements.clear();
    _timeDeltas.clear();
    _previousTimestamp = timestamp;
}

void TouchMoveSamples::gather(const Vec2& delta, int64_t timestamp)
{
    while (_displacements.size() >= CAPACITY) {
        _displacements.pop_front();
        _timeDeltas.pop_front();
    }
    _displacements.push_back(delta);
    _timeDeltas.push_back(static_cast<float>(timestamp - _previousTimestamp) / 1000.0f);
    _previousTimestamp = timestamp;
}

Vec2 TouchMoveSamples::velocity(float totalTimeThreshold) const
{
    float totalTime = 0.0f;
    for (float delta : _timeDeltas) {
        totalTime += delta;
    }
    if (totalTime <= 0.0f || totalTime >= totalTimeThreshold) {
        return Vec2::ZERO;
    }
    Vec2 total;
    for (const Vec2& displacement : _displacements) {
        total += displacement;
    }
    // Moves of 10 and 20 points taking 0.05 s each give 30 / 0.1 = 300 points per second.
    return total * (1.0f / totalTime);
}

float TouchMoveSamples::attenuatingDuration(const Vec2& initialVelocity)
{
    // A speed of 80 gives 80 / 5 = 16, whose fourth root is 2 seconds.
    return std::sqrt(std::sqrt(initialVelocity.length() / 5.0f));
}

} // namespace kite::ui
