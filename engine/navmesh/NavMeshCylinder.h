#pragma once

#include "base/Vec3.h"

#include <cstring>

namespace kite {

// A temporary obstacle's shape in the world: its base centre, radius and
// height.
struct NavMeshCylinder {
    Vec3 position;
    float radius = 0.0f;
    float height = 0.0f;

    // The same bits: a cylinder at no finite point equals itself, so that
    // it is reported once, not every frame.
    bool sameAs(const NavMeshCylinder& other) const
    {
        return std::memcmp(&position, &other.position, sizeof position) == 0 &&
               std::memcmp(&radius, &other.radius, sizeof radius) == 0 &&
               std::memcmp(&height, &other.height, sizeof height) == 0;
    }
};

} // namespace kite
