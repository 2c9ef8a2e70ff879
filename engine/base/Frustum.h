#pragma once

#include "base/AABB.h"
#include "base/Mat4.h"
#include "base/OBB.h"
#include "base/Plane.h"

namespace kite {

class Camera;

// The six planes of a view volume (left, right, bottom, top, near, far),
// each normal pointing out, with conservative tests for boxes lying wholly
// outside. With clip-Z cleared only the four side planes are tested.
class Frustum {
public:
    Frustum() = default;

    // Builds the planes from a view-projection matrix (projection * view).
    bool initFrustum(const Mat4& viewProjection);
    // From the camera's view-projection matrix.
    bool initFrustum(const Camera* camera);

    // True when the box lies entirely in front of one tested plane; false
    // before initFrustum.
    bool isOutOfFrustum(const AABB& box) const;
    bool isOutOfFrustum(const OBB& box) const;

    void setClipZ(bool clipZ) { _clipZ = clipZ; }
    bool isClipZ() const { return _clipZ; }
    bool isInitialized() const { return _initialized; }
    const Plane& getPlane(int index) const { return _planes[index]; }

private:
    int testedPlanes() const { return _clipZ ? 6 : 4; }

    Plane _planes[6];
    bool _clipZ = true;
    bool _initialized = false;
};

} // namespace kite
