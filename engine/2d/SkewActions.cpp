/*
 * Changes a node's two skew angles linearly between the start and t = 1. SkewTo works out its
 * deltas from the target's skew when it starts, while SkewBy lets that code run and then puts its
 * fixed deltas in their place. Both share one update, which computes from the stored start.
 */
#include "2d/SkewActions.h"

#include "2d/IntervalRules.h"
#include "2d/Node.h"

namespace kite {

SkewTo* SkewTo::create(float duration, float skewX, float skewY)
{
    return createWith<SkewTo>([=](SkewTo& a) { return a.initWithDuration(duration, skewX, skewY); });
}

bool SkewTo::initWithDuration(float duration, float skewX, float skewY)
{
    ActionInterval::initWithDuration(duration);
    _endSkewX = skewX;
    _endSkewY = skewY;
    return true;
}

void SkewTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (!target) {
        return;
    }
    _startSkewX = detail::reduceAngle(target->getSkewX(), 180);
    _deltaX = detail::shorterTurn(_endSkewX - _startSkewX);
    _startSkewY = detail::reduceAngle(target->getSkewY(), 360);
    _deltaY = detail::shorterTurn(_endSkewY - _startSkewY);
}

void SkewTo::update(float t)
{
    if (_target) {
        _target->setSkewX(_startSkewX + _deltaX * t);
        _target->setSkewY(_startSkewY + _deltaY * t);
    }
}

SkewTo* SkewTo::clone() const
{
    return create(_duration, _endSkewX, _endSkewY);
}

SkewBy* SkewBy::create(float duration, float deltaSkewX, float deltaSkewY)
{
    return createWith<SkewBy>([=](SkewBy& a) { return a.initWithDuration(duration, deltaSkewX, deltaSkewY); });
}

bool SkewBy::initWithDuration(float duration, float deltaSkewX, float deltaSkewY)
{
    // The base stores the deltas as end angles for now; startWithTarget replaces those with real
    // end angles.
    SkewTo::initWithDuration(duration, deltaSkewX, deltaSkewY);
    _skewX = deltaSkewX;
    _skewY = deltaSkewY;
    return true;
}

void SkewBy::startWithTarget(Node* target)
{
    SkewTo::startWithTarget(target);
    // The given delta overrides the shorter turn, so a skew by 270 runs through all 270 degrees.
    _deltaX = _skewX;
    _deltaY = _skewY;
    _endSkewX = _startSkewX + _deltaX;
    _endSkewY = _startSkewY + _deltaY;
}

SkewBy* SkewBy::clone() const
{
    // The copy is made from _skewX and _skewY because the end angles depend on the target once the
    // action has started.
    return create(_duration, _skewX, _skewY);
}

SkewBy* SkewBy::reverse() const
{
    return create(_duration, -_skewX, -_skewY);
}

} // namespace kite
