#pragma once

// For the joint sources only: the Chipmunk body behind an engine body, and
// Chipmunk's doubles narrowed to the engine's floats.

#include "physics/ChipmunkConvert.h"
#include "physics/PhysicsBody.h"

namespace kite::physics {

inline cpBody* cp(PhysicsBody* body)
{
    return body->getChipmunkBody();
}

inline float toFloat(double value)
{
    return static_cast<float>(value);
}

} // namespace kite::physics
