/*
 * Moves a node's three scale factors in a straight line from the values read at the start to an
 * end value. The start step stores the start scale and the difference for each axis, and update
 * sets start plus difference times t, so no rounding error builds up from frame to frame. ScaleBy
 * inherits that update and replaces only the differences.
 */
#include "2d/ScaleActions.h"

#include "2d/Node.h"

namespace kite {

ScaleTo* ScaleTo::create(float duration, float scale)
{
    return create(duration, scale, scale, scale);
}

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY)
{
    return create(duration, scaleX, scaleY, 1);
}

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY, float scaleZ)
{
    return createWith<ScaleTo>([=](ScaleTo& a) { return a.initWithDuration(duration, scaleX, scaleY, scaleZ); });
}

bool ScaleTo::initWithDuration(float duration, float scaleX, float scaleY, float scaleZ)
{
    ActionInterval::initWithDuration(duration);
    _endScaleX = scaleX;
    _endScaleY = scaleY;
    _endScaleZ = scaleZ;
    return true;
}

void ScaleTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // Without a target there is no scale to read, and update likewise does nothing while _target
    // is null.
    if (!target) {
        return;
    }
    _startScaleX = target->getScaleX();
    _startScaleY = target->getScaleY();
    _startScaleZ = target->getScaleZ();
    _deltaX = _endScaleX - _startScaleX;
    _deltaY = _endScaleY - _startScaleY;
    _deltaZ = _endScaleZ - _startScaleZ;
}

void ScaleTo::update(float t)
{
    if (_target) {
        _target->setScaleX(_startScaleX + _deltaX * t);
        _target->setScaleY(_startScaleY + _deltaY * t);
        _target->setScaleZ(_startScaleZ + _deltaZ * t);
    }
}

ScaleTo* ScaleTo::clone() const
{
    return create(_duration, _endScaleX, _endScaleY, _endScaleZ);
}

ScaleBy* ScaleBy::create(float duration, float scale)
{
    return create(duration, scale, scale, scale);
}

ScaleBy* ScaleBy::create(float duration, float scaleX, float scaleY)
{
    return create(duration, scaleX, scaleY, 1);
}

ScaleBy* ScaleBy::create(float duration, float scaleX, float scaleY, float scaleZ)
{
    return createWith<ScaleBy>([=](ScaleBy& a) { return a.initWithDuration(duration, scaleX, scaleY, scaleZ); });
}

void ScaleBy::startWithTarget(Node* target)
{
    ScaleTo::startWithTarget(target);
    // This must follow the base start, which reads _startScaleX and fills the deltas replaced
    // here. A start scale of 2 with factor 3 gives 2 * 3 - 2 = 4, so t = 1 sets 6.
    _deltaX = _startScaleX * _endScaleX - _startScaleX;
    _deltaY = _startScaleY * _endScaleY - _startScaleY;
    _deltaZ = _startScaleZ * _endScaleZ - _startScaleZ;
}

ScaleBy* ScaleBy::clone() const
{
    return create(_duration, _endScaleX, _endScaleY, _endScaleZ);
}

ScaleBy* ScaleBy::reverse() const
{
    // Reciprocal factors undo the multiplication, 4 becoming 0.25; the factors must not be zero.
    return create(_duration, 1 / _endScaleX, 1 / _endScaleY, 1 / _endScaleZ);
}

} // namespace kite
