/*
 * Moves a Chipmunk body and keeps it in step with its node. The velocity function shapes each
 * integration step, update() adds the body's own damping, and the setters reject bad values before
 * they reach the library. Around a step, beforeSimulation() writes the node's world transform into
 * the body and afterSimulation() writes the result back, so they must run in that order with the
 * same body. They share the recorded position, rotation and scale, which tell a real change from a
 * value that was merely copied. Position and rotation offsets sit between what callers see and
 * what Chipmunk stores.
 */
#include "physics/PhysicsBody.h"

#include "2d/Node.h"
#include "base/Mat4.h"
#include "console/Log.h"
#include "physics/ChipmunkConvert.h"
#include "physics/PhysicsShape.h"
#include "physics/PhysicsValueChecks.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

namespace kite {

using physics::toCp;
using physics::toVec2;

// The body's own integration: the library's for forces and torque, then
// gravity where enabled and the velocity limits.
void physicsBodyVelocity(cpBody* body, cpVect gravity, cpFloat damping, cpFloat dt)
{
    // Gravity goes in as zero because it is added below for the bodies that have it enabled;
    // passing it here too would count it twice.
    cpBodyUpdateVelocity(body, cpvzero, damping, dt);
    if (cpBodyGetType(body) == CP_BODY_TYPE_KINEMATIC) {
        return;
    }
    auto* owner = static_cast<PhysicsBody*>(cpBodyGetUserData(body));
    cpVect velocity = cpvmult(cpBodyGetVelocity(body), damping);
    if (owner->isGravityEnabled()) {
        velocity = cpvadd(velocity, cpvmult(gravity, dt));
    }
    const double limit = owner->getVelocityLimit();
    // Comparing squares avoids a root for bodies under the limit. With limit 100, a velocity of
    // (300, 400) has length 500, is scaled by 0.2 and becomes (60, 80), so the direction is kept.
    if (cpvlengthsq(velocity) > limit * limit) {
        velocity = cpvmult(velocity, limit / (cpvlength(velocity) + FLT_MIN));
    }
    cpBodySetVelocity(body, velocity);
    const double angularLimit = owner->getAngularVelocityLimit();
    cpBodySetAngularVelocity(body, std::clamp(cpBodyGetAngularVelocity(body) * damping, -angularLimit, angularLimit));
    // Forces and torque count for one step, so a lasting push has to be applied again before each
    // step.
    cpBodySetForce(body, cpvzero);
    cpBodySetTorque(body, 0.0);
}

void PhysicsBody::update(float dt)
{
    // Writing a velocity wakes a body in Chipmunk, so a sleeping one must be left alone or it
    // would never stay asleep.
    if (!_dampingActive || !_dynamic || cpBodyIsSleeping(_chipmunkBody)) {
        return;
    }
    // With dt 0.1 and damping 2 the body keeps 0.8 of its speed. The clamp stops it at 0 when dt
    // times damping exceeds 1, where it would otherwise reverse, and keeps a negative damping from
    // speeding it up.
    const double linear = std::clamp(1.0 - dt * _linearDamping, 0.0, 1.0);
    const double angular = std::clamp(1.0 - dt * _angularDamping, 0.0, 1.0);
    cpBodySetVelocity(_chipmunkBody, cpvmult(cpBodyGetVelocity(_chipmunkBody), linear));
    cpBodySetAngularVelocity(_chipmunkBody, cpBodyGetAngularVelocity(_chipmunkBody) * angular);
}

void PhysicsBody::setLinearDamping(float damping)
{
    if (!physics::acceptFinite("PhysicsBody: linear damping", {damping})) {
        return;
    }
    _linearDamping = damping;
    // Either damping keeps update() working, so clearing one must not switch off the other.
    _dampingActive = _linearDamping != 0.0f || _angularDamping != 0.0f;
}

void PhysicsBody::setAngularDamping(float damping)
{
    if (!physics::acceptFinite("PhysicsBody: angular damping", {damping})) {
        return;
    }
    _angularDamping = damping;
    _dampingActive = _linearDamping != 0.0f || _angularDamping != 0.0f;
}

// Force and offset are both in the body's own axes: on a body turned a quarter counterclockwise, a
// force of (10, 0) pushes along (0, 10) in the world. Bodies that are not dynamic or have a mass
// of FLT_MAX ignore the call without an error.
void PhysicsBody::applyForce(const Vec2& force, const Vec2& offset)
{
    if (!physics::acceptFinite("PhysicsBody: force", {force.x, force.y, offset.x, offset.y})) {
        return;
    }
    if (_dynamic && _mass != FLT_MAX) {
        cpBodyApplyForceAtLocalPoint(_chipmunkBody, toCp(force), toCp(offset));
    }
}

void PhysicsBody::resetForces()
{
    cpBodySetForce(_chipmunkBody, cpvzero);
}

void PhysicsBody::applyImpulse(const Vec2& impulse, const Vec2& offset)
{
    if (!physics::acceptFinite("PhysicsBody: impulse", {impulse.x, impulse.y, offset.x, offset.y})) {
        return;
    }
    cpBodyApplyImpulseAtLocalPoint(_chipmunkBody, toCp(impulse), toCp(offset));
}

// Replaces the torque instead of adding to it: 5 followed by 3 before a step gives 3.
void PhysicsBody::applyTorque(float torque)
{
    if (!physics::acceptFinite("PhysicsBody: torque", {torque})) {
        return;
    }
    cpBodySetTorque(_chipmunkBody, torque);
}

void PhysicsBody::setVelocity(const Vec2& velocity)
{
    if (!physics::acceptFinite("PhysicsBody: velocity", velocity) ||
        cpBodyGetType(_chipmunkBody) == CP_BODY_TYPE_STATIC) {
        return;
    }
    cpBodyActivate(_chipmunkBody);
    cpBodySetVelocity(_chipmunkBody, toCp(velocity));
}

Vec2 PhysicsBody::getVelocity()
{
    return toVec2(cpBodyGetVelocity(_chipmunkBody));
}

void PhysicsBody::setAngularVelocity(float velocity)
{
    if (!physics::acceptFinite("PhysicsBody: angular velocity", {velocity}) ||
        cpBodyGetType(_chipmunkBody) == CP_BODY_TYPE_STATIC) {
        return;
    }
    cpBodyActivate(_chipmunkBody);
    cpBodySetAngularVelocity(_chipmunkBody, velocity);
}

void PhysicsBody::setVelocityLimit(float limit)
{
    if (physics::acceptNonNegative("PhysicsBody: velocity limit", limit)) {
        _velocityLimit = limit;
    }
}

void PhysicsBody::setAngularVelocityLimit(float limit)
{
    if (physics::acceptNonNegative("PhysicsBody: angular velocity limit", limit)) {
        _angularVelocityLimit = limit;
    }
}

float PhysicsBody::getAngularVelocity()
{
    return static_cast<float>(cpBodyGetAngularVelocity(_chipmunkBody));
}

// The result is in world axes and includes the spin: for an unrotated body with its centre of
// gravity at the origin, moving at (1, 0) and turning at 2 radians per second, the point (3, 0)
// moves at (1, 6).
Vec2 PhysicsBody::getVelocityAtLocalPoint(const Vec2& point)
{
    return toVec2(cpBodyGetVelocityAtLocalPoint(_chipmunkBody, toCp(point)));
}

Vec2 PhysicsBody::getVelocityAtWorldPoint(const Vec2& point)
{
    return toVec2(cpBodyGetVelocityAtWorldPoint(_chipmunkBody, toCp(point)));
}

Vec2 PhysicsBody::world2Local(const Vec2& point) const
{
    return toVec2(cpBodyWorldToLocal(_chipmunkBody, toCp(point)));
}

Vec2 PhysicsBody::local2World(const Vec2& point) const
{
    return toVec2(cpBodyLocalToWorld(_chipmunkBody, toCp(point)));
}

bool PhysicsBody::isResting() const
{
    return cpBodyIsSleeping(_chipmunkBody);
}

void PhysicsBody::setResting(bool rest)
{
    if (rest == isResting()) {
        return;
    }
    if (!rest) {
        cpBodyActivate(_chipmunkBody);
        return;
    }
    cpSpace* space = cpBodyGetSpace(_chipmunkBody);
    // Chipmunk asserts on these conditions inside cpBodySleep, so they are checked first and
    // reported as an error. A space whose sleep threshold is INFINITY never lets bodies sleep.
    if (!_dynamic || !space || cpSpaceIsLocked(space) || cpSpaceGetSleepTimeThreshold(space) == INFINITY) {
        logError("PhysicsBody: only a dynamic body in an unlocked space that lets bodies sleep can rest");
        return;
    }
    cpBodySleep(_chipmunkBody);
}

// Position, rotation and scale.

void PhysicsBody::setPosition(float x, float y)
{
    if (!physics::acceptFinite("PhysicsBody: position", {x, y})) {
        return;
    }
    cpBodySetPosition(_chipmunkBody, toCp(Vec2(x, y) + _positionOffset));
}

Vec2 PhysicsBody::getPosition() const
{
    return toVec2(cpBodyGetPosition(_chipmunkBody)) - _positionOffset;
}

void PhysicsBody::setPositionOffset(const Vec2& offset)
{
    if (_positionOffset.equals(offset) || !physics::acceptFinite("PhysicsBody: position offset", offset)) {
        return;
    }
    // Read under the old offset, so the position callers see stays the same while the Chipmunk
    // body shifts. At (10, 10), changing the offset from (0, 0) to (5, 0) puts the body at (15,
    // 10).
    const Vec2 position = getPosition();
    _positionOffset = offset;
    setPosition(position.x, position.y);
}

void PhysicsBody::setRotation(float rotation)
{
    if (!physics::acceptFinite("PhysicsBody: rotation", {rotation})) {
        return;
    }
    _recordedRotation = rotation;
    // Degrees become radians with the sign flipped, as node rotation runs clockwise and Chipmunk's
    // counterclockwise: 90 with no offset gives -pi/2. Both forms are recorded so that
    // getRotation() can return the exact float given here.
    _recordedAngle = (static_cast<double>(rotation) + _rotationOffset) * (-std::numbers::pi / 180.0);
    cpBodySetAngle(_chipmunkBody, _recordedAngle);
}

float PhysicsBody::getRotation()
{
    const double angle = cpBodyGetAngle(_chipmunkBody);
    // Converts only when the angle is no longer the recorded one, so an unturned body does not
    // drift through repeated rounding.
    if (angle != _recordedAngle) {
        _recordedAngle = angle;
        _recordedRotation = static_cast<float>(angle * -180.0 / std::numbers::pi - _rotationOffset);
    }
    return _recordedRotation;
}

void PhysicsBody::setRotationOffset(float rotation)
{
    // Changes of half a degree or less are ignored. NaN fails this comparison and is then caught
    // by the finite check.
    if (std::fabs(rotation - _rotationOffset) <= 0.5f ||
        !physics::acceptFinite("PhysicsBody: rotation offset", {rotation})) {
        return;
    }
    // Must be read before the offset changes, since the conversion in getRotation() uses it.
    const float current = getRotation();
    _rotationOffset = rotation;
    setRotation(current);
}

void PhysicsBody::setScale(float scaleX, float scaleY)
{
    // Each shape's old share is taken out before it is rescaled and its new share added after, so
    // the totals stay sums over the shapes. If a shape of area 100 in a body of 300 grows to 400,
    // the body ends at 600. A mass or moment set by the user is left untouched.
    for (PhysicsShape* shape : _shapes) {
        _area -= shape->getArea();
        if (!_massSetByUser) {
            addMass(-shape->getMass());
        }
        if (!_momentSetByUser) {
            addMoment(-shape->getMoment());
        }
        shape->setScale(scaleX, scaleY);
        _area += shape->getArea();
        if (!_massSetByUser) {
            addMass(shape->getMass());
        }
        if (!_momentSetByUser) {
            addMoment(shape->getMoment());
        }
    }
}

void PhysicsBody::beforeSimulation(const Mat4& parentToWorld, const Mat4& nodeToWorld, float scaleX, float scaleY,
                                   float rotation)
{
    if (scaleX != _recordedScaleX || scaleY != _recordedScaleY) {
        _recordedScaleX = scaleX;
        _recordedScaleY = scaleY;
        setScale(scaleX, scaleY);
    }
    if (rotation != _recordedRotation) {
        setRotation(rotation);
    }
    Vec3 center;
    nodeToWorld.transformVector(_ownerCenterOffset.x, _ownerCenterOffset.y, 0.0f, 1.0f, &center);
    setPosition(center.x, center.y);
    // Kept as the reference by which afterSimulation() sees whether the step moved the body.
    _recordedPosition = Vec2(center.x, center.y);
    Node* owner = getOwner();
    if (owner->getAnchorPoint() != Vec2(0.5f, 0.5f)) {
        Vec3 local;
        parentToWorld.getInversed().transformVector(center.x, center.y, center.z, 1.0f, &local);
        // The gap between the body's centre and the node's position, in the parent's space. A node
        // at (100, 100) with its centre at (120, 110) gives (20, 10), which afterSimulation()
        // subtracts again.
        _anchorOffset = Vec2(local.x - owner->getPositionX(), local.y - owner->getPositionY());
    }
}

void PhysicsBody::afterSimulation(const Mat4& parentToWorld, float parentRotation)
{
    Node* owner = getOwner();
    const Vec2 position = getPosition();
    // An unmoved body leaves the node's position alone, which saves the matrix inverse and avoids
    // rounding drift.
    if (position != _recordedPosition) {
        Vec3 local;
        parentToWorld.getInversed().transformVector(position.x, position.y, 0.0f, 1.0f, &local);
        owner->setPosition(local.x - _anchorOffset.x, local.y - _anchorOffset.y);
    }
    // The body holds a world rotation, the node one relative to its parent. getRotation() also
    // refreshes the recorded rotation that the next beforeSimulation() compares with.
    owner->setRotation(getRotation() - parentRotation);
}

} // namespace kite
