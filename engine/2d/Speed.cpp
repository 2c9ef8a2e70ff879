/*
 * Wraps an interval action and multiplies the time it receives, leaving the timing itself to the
 * inner action. Starting and stopping are passed through to it, and it alone decides when the
 * wrapper is done.
 */
#include "2d/Speed.h"

#include "base/RefHolding.h"
#include "console/Log.h"

namespace kite {

Speed* Speed::create(ActionInterval* action, float speed)
{
    return createWith<Speed>([=](Speed& a) { return a.initWithAction(action, speed); });
}

bool Speed::initWithAction(ActionInterval* action, float speed)
{
    if (!action) {
        log("Speed::initWithAction error: action is nullptr!");
        return false;
    }
    assignRetained(_innerAction, action);
    _speed = speed;
    return true;
}

Speed::~Speed()
{
    releaseAndClear(_innerAction);
}

void Speed::setInnerAction(ActionInterval* action)
{
    assignRetained(_innerAction, action);
}

bool Speed::isDone() const
{
    // Without an inner action there is nothing left to run.
    return !_innerAction || _innerAction->isDone();
}

void Speed::startWithTarget(Node* target)
{
    if (!target || !_innerAction) {
        log("Speed::startWithTarget error: target(%p) or _innerAction(%p) is nullptr!", static_cast<void*>(target),
            static_cast<void*>(_innerAction));
        return;
    }
    Action::startWithTarget(target);
    _innerAction->startWithTarget(target);
}

void Speed::stop()
{
    if (_innerAction) {
        _innerAction->stop();
    }
    Action::stop();
}

void Speed::step(float dt)
{
    if (_innerAction) {
        // A speed of 2 turns a dt of 0.016 into 0.032, and 0 holds the inner action still. A new
        // speed takes effect from the next step.
        _innerAction->step(dt * _speed);
    }
}

Speed* Speed::clone() const
{
    return _innerAction ? create(_innerAction->clone(), _speed) : nullptr;
}

Speed* Speed::reverse() const
{
    // The cast yields null when the reversed action is not an interval action; initWithAction then
    // logs and refuses it.
    return _innerAction ? create(dynamic_cast<ActionInterval*>(_innerAction->reverse()), _speed) : nullptr;
}

} // namespace kite
