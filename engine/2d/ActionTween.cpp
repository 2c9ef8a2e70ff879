/*
 * Interpolates a float over an interval and delivers it either to a callback or, with a key, to
 * the target node. The span is computed when the action starts, and update turns progress into a
 * value through one shared formula. Reversing swaps the two ends and keeps the rest.
 */
#include "2d/ActionTween.h"

#include "2d/Node.h"

#include <utility>

namespace kite {

namespace {

// Counted back from the end so that t = 1 lands exactly on it.
float tweened(float to, float delta, float t)
{
    // Going from 4 to 10, delta is 6: t = 0 gives 4, t = 0.5 gives 7 and t = 1 gives 10 without
    // rounding.
    return to - (1 - t) * delta;
}

} // namespace

ActionFloat* ActionFloat::create(float duration, float from, float to, ActionFloatCallback callback)
{
    return createWith<ActionFloat>(
        [&](ActionFloat& a) { return a.initWithDuration(duration, from, to, std::move(callback)); });
}

bool ActionFloat::initWithDuration(float duration, float from, float to, ActionFloatCallback callback)
{
    ActionInterval::initWithDuration(duration);
    _from = from;
    _to = to;
    _callback = std::move(callback);
    return true;
}

void ActionFloat::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _delta = _to - _from;
}

void ActionFloat::update(float t)
{
    if (_callback) {
        _callback(tweened(_to, _delta, t));
    }
}

ActionFloat* ActionFloat::clone() const
{
    return create(_duration, _from, _to, _callback);
}

ActionFloat* ActionFloat::reverse() const
{
    return create(_duration, _to, _from, _callback);
}

ActionTween* ActionTween::create(float duration, const std::string& key, float from, float to)
{
    return createWith<ActionTween>([&](ActionTween& a) { return a.initWithDuration(duration, key, from, to); });
}

bool ActionTween::initWithDuration(float duration, const std::string& key, float from, float to)
{
    ActionInterval::initWithDuration(duration);
    _key = key;
    _from = from;
    _to = to;
    return true;
}

void ActionTween::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _delta = _to - _from;
}

void ActionTween::update(float t)
{
    // A cast across to the node's other base, repeated on each update; it yields null after stop
    // has cleared the target.
    if (auto* delegate = dynamic_cast<ActionTweenDelegate*>(_target)) {
        delegate->updateTweenAction(tweened(_to, _delta, t), _key);
    }
}

ActionTween* ActionTween::clone() const
{
    return create(_duration, _key, _from, _to);
}

ActionTween* ActionTween::reverse() const
{
    return create(_duration, _key, _to, _from);
}

} // namespace kite
