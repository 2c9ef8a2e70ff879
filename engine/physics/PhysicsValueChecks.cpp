/*
 * Tests floats before they reach Chipmunk and logs one error for a refused value. The two sign
 * checks first turn infinity into FLT_MAX in the caller's own variable, so infinity passes as a
 * very large number while minus infinity fails.
 */
#include "physics/PhysicsValueChecks.h"

#include "console/Log.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace kite::physics {

bool acceptFinite(const char* what, std::initializer_list<float> values)
{
    if (std::all_of(values.begin(), values.end(), [](float value) { return std::isfinite(value); })) {
        return true;
    }
    logError("%s refused, it is not finite", what);
    return false;
}

bool acceptFinite(const char* what, const Vec2& value)
{
    return acceptFinite(what, {value.x, value.y});
}

float infiniteAsMax(float value)
{
    return std::isinf(value) ? std::copysign(FLT_MAX, value) : value;
}

bool acceptNonNegative(const char* what, float& value)
{
    value = infiniteAsMax(value);
    // NaN fails this comparison, so it is refused as well.
    if (value >= 0.0f) {
        return true;
    }
    logError("%s %g refused, it must be a number not below 0", what, value);
    return false;
}

bool acceptPositive(const char* what, float& value)
{
    value = infiniteAsMax(value);
    if (value > 0.0f) {
        return true;
    }
    logError("%s %g refused, it must be above 0", what, value);
    return false;
}

} // namespace kite::physics
