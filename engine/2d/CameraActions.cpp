/*
 * Tilts and turns a node by giving it a look-at matrix as its additional transform. The setters
 * and OrbitCamera::update() change the eye, centre or up vector and then call updateTransform(),
 * which does nothing without a target. OrbitCamera derives the eye from a radius and two angles at
 * each update. Its startWithTarget() must run before update(), because it fills in NaN start
 * values and computes the start angles in radians.
 */
#include "2d/CameraActions.h"

#include "2d/Node.h"
#include "2d/TimingActions.h"
#include "base/Mat4.h"

#include <cfloat>
#include <cmath>

namespace kite {

namespace {

constexpr float kCameraActionDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;
constexpr float kCameraActionPi = 3.1415927f;

} // namespace

void ActionCamera::setEye(const Vec3& eye)
{
    _eye = eye;
    updateTransform();
}

void ActionCamera::setEye(float x, float y, float z)
{
    setEye(Vec3(x, y, z));
}

void ActionCamera::setCenter(const Vec3& center)
{
    _center = center;
    updateTransform();
}

void ActionCamera::setUp(const Vec3& up)
{
    _up = up;
    updateTransform();
}

void ActionCamera::restore()
{
    _center = Vec3(0, 0, 0);
    // The eye stays a tiny distance from the centre, since a look-at matrix needs a viewing
    // direction and equal points give none.
    _eye = Vec3(0, 0, FLT_EPSILON);
    _up = Vec3(0, 1, 0);
}

ActionCamera* ActionCamera::clone() const
{
    auto* action = new (std::nothrow) ActionCamera;
    if (action) {
        action->autorelease();
    }
    return action;
}

ActionInterval* ActionCamera::reverse() const
{
    return ReverseTime::create(const_cast<ActionCamera*>(this));
}

void ActionCamera::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
}

void ActionCamera::updateTransform()
{
    if (!_target) {
        return;
    }
    Mat4 lookAt;
    Mat4::createLookAt(_eye, _center, _up, &lookAt);
    const Vec2 anchor = _target->getAnchorPointInPoints();
    const bool moved = anchor.x != 0 || anchor.y != 0;
    Mat4 transform = Mat4::IDENTITY;
    // The product acts on a point from right to left: the anchor moves to the origin, the view is
    // applied, and the anchor moves back. The node thus turns about its anchor, not its own
    // origin.
    if (moved) {
        transform.translate(anchor.x, anchor.y, 0);
    }
    transform = transform * lookAt;
    if (moved) {
        transform.translate(-anchor.x, -anchor.y, 0);
    }
    _target->setAdditionalTransform(transform);
}

OrbitCamera* OrbitCamera::create(float duration, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                 float angleX, float deltaAngleX)
{
    return createWith<OrbitCamera>([&](OrbitCamera& a) {
        return a.initWithDuration(duration, radius, deltaRadius, angleZ, deltaAngleZ, angleX, deltaAngleX);
    });
}

bool OrbitCamera::initWithDuration(float duration, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                   float angleX, float deltaAngleX)
{
    if (!ActionInterval::initWithDuration(duration)) {
        return false;
    }
    _radius = radius;
    _deltaRadius = deltaRadius;
    _angleZ = angleZ;
    _deltaAngleZ = deltaAngleZ;
    _angleX = angleX;
    _deltaAngleX = deltaAngleX;
    // The deltas can be converted now, but the start angles may still be NaN and wait for
    // startWithTarget().
    _radDeltaZ = deltaAngleZ * kCameraActionDegreesToRadians;
    _radDeltaX = deltaAngleX * kCameraActionDegreesToRadians;
    return true;
}

OrbitCamera* OrbitCamera::clone() const
{
    return create(_duration, _radius, _deltaRadius, _angleZ, _deltaAngleZ, _angleX, _deltaAngleX);
}

void OrbitCamera::sphericalCoordinates(float* radius, float* zenith, float* azimuth) const
{
    const Vec3 d = _eye - _center;
    float r = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    float s = std::sqrt(d.x * d.x + d.y * d.y);
    // Zero lengths are replaced so that the divisions below do not give NaN. The default eye (0,
    // 0, FLT_EPSILON) yields radius 1, zenith 0 and azimuth 0. As asin only covers -90 to 90
    // degrees, a negative x is mirrored through pi: an offset of (-1, 0, 0) gives azimuth pi.
    if (r == 0.0f) {
        r = FLT_EPSILON;
    }
    if (s == 0.0f) {
        s = FLT_EPSILON;
    }
    *zenith = std::acos(d.z / r);
    *azimuth = d.x < 0 ? kCameraActionPi - std::asin(d.y / s) : std::asin(d.y / s);
    *radius = r / FLT_EPSILON;
}

void OrbitCamera::startWithTarget(Node* target)
{
    ActionCamera::startWithTarget(target);
    float radius = 0;
    float zenith = 0;
    float azimuth = 0;
    sphericalCoordinates(&radius, &zenith, &azimuth);
    // The resolved values replace the NaN in the fields, so a later start or a clone made after
    // this one reuses them and does not read the eye again.
    if (std::isnan(_radius)) {
        _radius = radius;
    }
    if (std::isnan(_angleZ)) {
        _angleZ = zenith * kRadiansToDegrees;
    }
    if (std::isnan(_angleX)) {
        _angleX = azimuth * kRadiansToDegrees;
    }
    _radZ = _angleZ * kCameraActionDegreesToRadians;
    _radX = _angleX * kCameraActionDegreesToRadians;
}

void OrbitCamera::update(float t)
{
    // With radius 1, zenith going from 0 by 90 degrees and azimuth 0, t = 0.5 gives 45 degrees and
    // an eye about 0.707 * FLT_EPSILON from the centre along both x and z.
    const float r = (_radius + _deltaRadius * t) * FLT_EPSILON;
    const float za = _radZ + _radDeltaZ * t;
    const float xa = _radX + _radDeltaX * t;
    _eye = Vec3(std::sin(za) * std::cos(xa) * r + _center.x, std::sin(za) * std::sin(xa) * r + _center.y,
                std::cos(za) * r + _center.z);
    updateTransform();
}

} // namespace kite
