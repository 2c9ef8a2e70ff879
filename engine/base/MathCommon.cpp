/*
 * Turns a squared length into a scale factor, returning 1 for a near-zero length to avoid dividing
 * by zero.
 */
#include "base/MathCommon.h"

#include <cmath>

namespace kite::math {

float normalizeFactor(float lengthSquared)
{
    if (lengthSquared == 1.0f) {
        return 1.0f;
    }
    float n = std::sqrt(lengthSquared);
    if (n < kNormalizeTolerance) {
        return 1.0f;
    }
    return 1.0f / n;
}

} // namespace kite::math
