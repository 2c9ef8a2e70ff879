/*
 * Moves a node along straight, jumping or curved paths over a duration. startWithTarget records
 * the node's position, and each update(t) computes the path's offset from that start at progress t
 * and passes it to detail::stackedStep, whose result becomes the new position. The relative
 * actions keep their displacement as given; the absolute ones store the goal, work out the
 * displacement at each start, and then share the relative update. So startWithTarget must run
 * before update, which does nothing while there is no target.
 */
#include "2d/MoveActions.h"

#include "2d/IntervalRules.h"
#include "2d/Node.h"
#include "base/Easing.h"
#include "console/Log.h"

#include <cmath>

namespace kite {

namespace {

// A MoveBy with this z of 0 adds no depth, while a MoveTo takes it as the z to reach.
Vec3 flat(const Vec2& v)
{
    return {v.x, v.y, 0};
}

// The position at offset along a 2-D path, with the stacking rule.
void moveAlong(Node* target, Vec2& start, Vec2& previous, const Vec2& offset)
{
    target->setPosition(detail::stackedStep(start, previous, target->getPosition(), offset));
}

} // namespace

MoveBy* MoveBy::create(float duration, const Vec2& delta)
{
    return create(duration, flat(delta));
}

MoveBy* MoveBy::create(float duration, const Vec3& delta)
{
    return createWith<MoveBy>([&](MoveBy& a) { return a.initWithDuration(duration, delta); });
}

bool MoveBy::initWithDuration(float duration, const Vec3& delta)
{
    ActionInterval::initWithDuration(duration);
    _delta = delta;
    return true;
}

void MoveBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target) {
        _start = _previous = target->getPosition3D();
    }
}

void MoveBy::update(float t)
{
    if (_target) {
        _target->setPosition3D(detail::stackedStep(_start, _previous, _target->getPosition3D(), _delta * t));
    }
}

MoveBy* MoveBy::clone() const
{
    return create(_duration, _delta);
}

MoveBy* MoveBy::reverse() const
{
    return create(_duration, -_delta);
}

MoveTo* MoveTo::create(float duration, const Vec2& position)
{
    return create(duration, flat(position));
}

MoveTo* MoveTo::create(float duration, const Vec3& position)
{
    return createWith<MoveTo>([&](MoveTo& a) { return a.initWithDuration(duration, position); });
}

bool MoveTo::initWithDuration(float duration, const Vec3& position)
{
    ActionInterval::initWithDuration(duration);
    _end = position;
    return true;
}

// From (10, 0, 0) towards (50, 0, 0) the displacement is (40, 0, 0), and the inherited update uses
// the offset (20, 0, 0) at t = 0.5. Working it out here rather than at init lets one action start
// from different places.
void MoveTo::startWithTarget(Node* target)
{
    MoveBy::startWithTarget(target);
    if (target) {
        _delta = _end - target->getPosition3D();
    }
}

MoveTo* MoveTo::clone() const
{
    return create(_duration, _end);
}

JumpBy* JumpBy::create(float duration, const Vec2& delta, float height, int jumps)
{
    return createWith<JumpBy>([&](JumpBy& a) { return a.initWithDuration(duration, delta, height, jumps); });
}

bool JumpBy::initWithDuration(float duration, const Vec2& delta, float height, int jumps)
{
    if (jumps < 0) {
        log("JumpBy::initWithDuration error: Number of jumps must be >= 0");
        return false;
    }
    store(duration, delta, height, jumps);
    return true;
}

void JumpBy::store(float duration, const Vec2& delta, float height, int jumps)
{
    ActionInterval::initWithDuration(duration);
    _delta = delta;
    _height = height;
    _jumps = jumps;
}

void JumpBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target) {
        _start = _previous = target->getPosition();
    }
}

void JumpBy::update(float t)
{
    if (!_target) {
        return;
    }
    // The fraction runs from 0 to 1 within each jump, and 4 * frac * (1 - frac) peaks at 1
    // halfway. With 2 jumps, t = 0.25 gives 0.5 and the full height; t = 0.5 and t = 1 give 0,
    // back on the straight line. With 0 jumps the node just slides.
    const float frac = std::fmod(t * static_cast<float>(_jumps), 1.0f);
    const float y = _height * 4 * frac * (1 - frac) + _delta.y * t;
    moveAlong(_target, _start, _previous, Vec2(_delta.x * t, y));
}

JumpBy* JumpBy::clone() const
{
    return create(_duration, _delta, _height, _jumps);
}

// Only the displacement is negated; the height keeps its sign, so the way back arcs to the same
// side.
JumpBy* JumpBy::reverse() const
{
    return create(_duration, -_delta, _height, _jumps);
}

JumpTo* JumpTo::create(float duration, const Vec2& position, float height, int jumps)
{
    return createWith<JumpTo>([&](JumpTo& a) { return a.initWithDuration(duration, position, height, jumps); });
}

bool JumpTo::initWithDuration(float duration, const Vec2& position, float height, int jumps)
{
    if (jumps < 0) {
        log("JumpTo::initWithDuration error:Number of jumps must be >= 0");
        return false;
    }
    // The displacement is unknown until the start, so a zero vector holds its place and
    // startWithTarget replaces it.
    store(duration, Vec2(), height, jumps);
    _end = position;
    return true;
}

// The base call comes first because it sets the _start used here.
void JumpTo::startWithTarget(Node* target)
{
    JumpBy::startWithTarget(target);
    _delta = _end - _start;
}

JumpTo* JumpTo::clone() const
{
    return create(_duration, _end, _height, _jumps);
}

BezierBy* BezierBy::create(float duration, const BezierConfig& config)
{
    return createWith<BezierBy>([&](BezierBy& a) { return a.initWithDuration(duration, config); });
}

bool BezierBy::initWithDuration(float duration, const BezierConfig& config)
{
    ActionInterval::initWithDuration(duration);
    _config = config;
    return true;
}

void BezierBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target) {
        _start = _previous = target->getPosition();
    }
}

void BezierBy::update(float t)
{
    if (!_target) {
        return;
    }
    const BezierConfig& c = _config;
    // The curve begins at 0 because the config is relative to the start position; each axis is
    // evaluated by itself.
    const float x = easing::bezier(0, c.controlPoint1.x, c.controlPoint2.x, c.endPosition.x, t);
    const float y = easing::bezier(0, c.controlPoint1.y, c.controlPoint2.y, c.endPosition.y, t);
    moveAlong(_target, _start, _previous, Vec2(x, y));
}

BezierBy* BezierBy::clone() const
{
    return create(_duration, _config);
}

// Measured from the old end, the same curve has its control points swapped. End (100, 0) with
// controls (20, 50) and (80, 50) becomes end (-100, 0) with controls (-20, 50) and (-80, 50).
BezierBy* BezierBy::reverse() const
{
    const BezierConfig& c = _config;
    return create(_duration, {-c.endPosition, c.controlPoint2 - c.endPosition, c.controlPoint1 - c.endPosition});
}

BezierTo* BezierTo::create(float duration, const BezierConfig& config)
{
    return createWith<BezierTo>([&](BezierTo& a) { return a.initWithDuration(duration, config); });
}

bool BezierTo::initWithDuration(float duration, const BezierConfig& config)
{
    ActionInterval::initWithDuration(duration);
    _toConfig = config;
    return true;
}

// Turns the points into offsets from the start for the inherited update. _toConfig stays
// untouched, so a later start or a clone still has the points in the parent's space.
void BezierTo::startWithTarget(Node* target)
{
    BezierBy::startWithTarget(target);
    _config = {_toConfig.endPosition - _start, _toConfig.controlPoint1 - _start, _toConfig.controlPoint2 - _start};
}

BezierTo* BezierTo::clone() const
{
    return create(_duration, _toConfig);
}

} // namespace kite
