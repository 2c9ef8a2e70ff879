#pragma once

#include "2d/Action.h"
#include "base/Vec3.h"

#include <cfloat>

namespace kite {

// Views its target through a virtual camera of its own: the eye, centre and
// up vectors become a look-at matrix about the node's anchor point, set as
// the node's additional transform. The scene's cameras and the director's
// projection are not touched.
class ActionCamera : public ActionInterval {
public:
    ActionCamera() = default;

    // Each stores the vector and, with a target, updates its transform.
    void setEye(const Vec3& eye);
    void setEye(float x, float y, float z);
    void setCenter(const Vec3& center);
    void setUp(const Vec3& up);
    const Vec3& getEye() const { return _eye; }
    const Vec3& getCenter() const { return _center; }
    const Vec3& getUp() const { return _up; }
    // Back to the defaults, the target untouched.
    void restore();

    // A default camera action of duration 0: nothing is copied.
    ActionCamera* clone() const override;
    ActionInterval* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    void updateTransform();

    Vec3 _center{0, 0, 0};
    Vec3 _eye{0, 0, FLT_EPSILON};
    Vec3 _up{0, 1, 0};
};

// Moves the eye over a sphere about the centre: radius and angles (zenith
// Z, azimuth X, in degrees) go from their start values by their deltas. A
// radius or start angle of NaN is taken from the eye at the start; radii
// are in units of FLT_EPSILON.
class OrbitCamera : public ActionCamera {
public:
    static OrbitCamera* create(float duration, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                               float angleX, float deltaAngleX);
    bool initWithDuration(float duration, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                          float angleX, float deltaAngleX);

    // The eye's radius (in FLT_EPSILON units), zenith and azimuth (radians).
    void sphericalCoordinates(float* radius, float* zenith, float* azimuth) const;

    OrbitCamera* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    float _radius = 0.0f;
    float _deltaRadius = 0.0f;
    float _angleZ = 0.0f;
    float _deltaAngleZ = 0.0f;
    float _angleX = 0.0f;
    float _deltaAngleX = 0.0f;
    float _radZ = 0.0f;
    float _radDeltaZ = 0.0f;
    float _radX = 0.0f;
    float _radDeltaX = 0.0f;
};

} // namespace kite
