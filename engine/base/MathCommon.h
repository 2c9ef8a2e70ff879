#pragma once

#include <cfloat>

namespace kite::math {

// Tolerances shared by the vector, matrix and quaternion types.
inline constexpr float kEqualityEpsilon = FLT_EPSILON;
inline constexpr float kNormalizeTolerance = 2e-37f;
inline constexpr float kAngleBias = 1e-37f;
// Below this a matrix or quaternion quantity counts as zero.
inline constexpr float kNearZero = 1e-6f;

inline constexpr float kRadiansPerDegree = 0.017453292f;

// The normalising rule of every vector type: a squared length of exactly 1
// or a length below the tolerance leaves the vector as it is. Returns the
// factor to multiply by, or 1 when the vector stays.
float normalizeFactor(float lengthSquared);

// Min first, then max, so that an inverted range gives max.
constexpr float clampComponent(float value, float lo, float hi)
{
    if (value < lo) {
        value = lo;
    }
    if (value > hi) {
        value = hi;
    }
    return value;
}

} // namespace kite::math
