/*
 * Animates a node's rotation, towards given angles or by a given change, either as a 3D rotation
 * or as a pair of 2D skew angles. Starting an action records the target's current rotation, and
 * each update applies that start plus the change times t through one shared helper. RotateTo works
 * out its change at the start, while RotateBy is given it. The _is3D flag, set by the chosen
 * initWithDuration, decides which of the node's rotation properties are read and written.
 */
#include "2d/RotateActions.h"

#include "2d/IntervalRules.h"
#include "2d/Node.h"

namespace kite {

namespace {

// In 2D the X and Y skew angles travel in x and y with z at 0, so both modes share the same vector
// arithmetic. Without a target the rotation is zero.
Vec3 currentRotation(const Node* target, bool is3D)
{
    if (!target) {
        return {};
    }
    return is3D ? target->getRotation3D() : Vec3(target->getRotationSkewX(), target->getRotationSkewY(), 0);
}

// The rotation at t along start + change: one call while the two Z angles
// agree, so a plain rotation stays plain.
void applyRotation(Node* target, bool is3D, const Vec3& start, const Vec3& change, float t)
{
    if (is3D) {
        target->setRotation3D(start + change * t);
    } else if (start.x == start.y && change.x == change.y) {
        // Both the start and the change must agree: equal starts with changes of 90 and 45 would
        // drift apart, so they take the branch below.
        target->setRotation(start.x + change.x * t);
    } else {
        target->setRotationSkewX(start.x + change.x * t);
        target->setRotationSkewY(start.y + change.y * t);
    }
}

} // namespace

RotateTo* RotateTo::create(float duration, float angle)
{
    return create(duration, angle, angle);
}

RotateTo* RotateTo::create(float duration, float angleX, float angleY)
{
    return createWith<RotateTo>([=](RotateTo& a) { return a.initWithDuration(duration, angleX, angleY); });
}

RotateTo* RotateTo::create(float duration, const Vec3& angle3D)
{
    return createWith<RotateTo>([&](RotateTo& a) { return a.initWithDuration(duration, angle3D); });
}

bool RotateTo::initWithDuration(float duration, float angleX, float angleY)
{
    ActionInterval::initWithDuration(duration);
    _is3D = false;
    _destination = Vec3(angleX, angleY, 0);
    return true;
}

bool RotateTo::initWithDuration(float duration, const Vec3& angle3D)
{
    ActionInterval::initWithDuration(duration);
    _is3D = true;
    _destination = angle3D;
    return true;
}

// Overwrites start with its reduced value, so the updates run from that angle and not from the one
// the node reported. The difference is taken after the reduction: start 350 and destination 10
// hand -340 to shorterTurn.
void RotateTo::calculateAngles(float& start, float& difference, float destination)
{
    start = detail::reduceAngle(start, 360);
    difference = detail::shorterTurn(destination - start);
}

void RotateTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _start = currentRotation(target, _is3D);
    calculateAngles(_start.x, _difference.x, _destination.x);
    calculateAngles(_start.y, _difference.y, _destination.y);
    calculateAngles(_start.z, _difference.z, _destination.z);
}

void RotateTo::update(float t)
{
    if (_target) {
        applyRotation(_target, _is3D, _start, _difference, t);
    }
}

RotateTo* RotateTo::clone() const
{
    // The mode picks the overload, since a 2D destination passed as a Vec3 would make the copy a
    // 3D action.
    return _is3D ? create(_duration, _destination) : create(_duration, _destination.x, _destination.y);
}

RotateBy* RotateBy::create(float duration, float delta)
{
    return create(duration, delta, delta);
}

RotateBy* RotateBy::create(float duration, float deltaX, float deltaY)
{
    return createInMode(duration, Vec3(deltaX, deltaY, 0), false);
}

RotateBy* RotateBy::create(float duration, const Vec3& delta3D)
{
    return createInMode(duration, delta3D, true);
}

// Lets clone and reverse keep the mode, which the delta vector alone does not tell.
RotateBy* RotateBy::createInMode(float duration, const Vec3& delta, bool is3D)
{
    return createWith<RotateBy>([&](RotateBy& a) {
        return is3D ? a.initWithDuration(duration, delta) : a.initWithDuration(duration, delta.x, delta.y);
    });
}

bool RotateBy::initWithDuration(float duration, float deltaX, float deltaY)
{
    ActionInterval::initWithDuration(duration);
    _is3D = false;
    _delta = Vec3(deltaX, deltaY, 0);
    return true;
}

bool RotateBy::initWithDuration(float duration, const Vec3& delta3D)
{
    ActionInterval::initWithDuration(duration);
    _is3D = true;
    _delta = delta3D;
    return true;
}

void RotateBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // The start is not reduced and the delta is used in full, unlike in RotateTo: a delta of 720
    // from 90 runs through two whole turns to 810.
    _start = currentRotation(target, _is3D);
}

void RotateBy::update(float t)
{
    if (_target) {
        applyRotation(_target, _is3D, _start, _delta, t);
    }
}

RotateBy* RotateBy::clone() const
{
    return createInMode(_duration, _delta, _is3D);
}

RotateBy* RotateBy::reverse() const
{
    return createInMode(_duration, -_delta, _is3D);
}

} // namespace kite
