#pragma once

#include <cmath>
#include <cstdint>

namespace kite::detail {

// The rules several interval actions share.

// An angle reduced into (-modulus, modulus), keeping its sign.
inline float reduceAngle(float angle, float modulus)
{
    return angle > 0 ? std::fmod(angle, modulus) : std::fmod(angle, -modulus);
}

// A change of angle wrapped once into [-180, 180] so the turn goes the
// shorter way; exactly 180 or -180 stays as it is.
inline float shorterTurn(float change)
{
    if (change > 180) {
        change -= 360;
    }
    if (change < -180) {
        change += 360;
    }
    return change;
}

// A colour or opacity value truncated toward zero; its low 8 bits, so a
// value past either end wraps around.
inline uint8_t lowByte(float value)
{
    return static_cast<uint8_t>(static_cast<int>(value));
}

// One step along a path that others may move the node off: whatever moved
// the node since the last step (current - previous) shifts the path's
// start, and the new position is start + offset.
template <typename V>
V stackedStep(V& start, V& previous, const V& current, const V& offset)
{
    start = start + (current - previous);
    previous = start + offset;
    return previous;
}

} // namespace kite::detail
