#pragma once

// For the physics sources only: the Chipmunk headers and the conversions at
// the engine's boundary. Debian builds Chipmunk in double precision while
// the engine's points, masses and angles are floats.

#include "base/Vec2.h"

#include <chipmunk/chipmunk.h>
// The hasty space's header lacks the C linkage block of the others.
extern "C" {
#include <chipmunk/cpHastySpace.h>
}

namespace kite::physics {

inline cpVect toCp(const Vec2& point)
{
    return cpv(point.x, point.y);
}

inline Vec2 toVec2(const cpVect& point)
{
    return Vec2(static_cast<float>(point.x), static_cast<float>(point.y));
}

} // namespace kite::physics
