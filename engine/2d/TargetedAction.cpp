/*
 * Plays an inner action on a stored node while the wrapper itself runs on another. Start, progress
 * and stop are passed on to the inner action, and references to it and to the node are held until
 * the destructor drops them.
 */
#include "2d/TargetedAction.h"

#include "2d/Node.h"
#include "base/RefHolding.h"
#include "console/Log.h"

namespace kite {

TargetedAction* TargetedAction::create(Node* target, FiniteTimeAction* action)
{
    return createWith<TargetedAction>([=](TargetedAction& a) { return a.initWithTarget(target, action); });
}

bool TargetedAction::initWithTarget(Node* target, FiniteTimeAction* action)
{
    if (!action) {
        log("TargetedAction::initWithTarget error: action is nullptr!");
        return false;
    }
    // With equal durations, update can hand its progress to the inner action unscaled.
    initWithDuration(action->getDuration());
    assignRetained(_action, action);
    setForcedTarget(target);
    return true;
}

TargetedAction::~TargetedAction()
{
    releaseAndClear(_action);
    releaseAndClear(_forcedTarget);
}

void TargetedAction::setForcedTarget(Node* forcedTarget)
{
    // An inner action already started was given the earlier node; the new one is used from the
    // next start.
    assignRetained(_forcedTarget, forcedTarget);
}

void TargetedAction::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _action->startWithTarget(_forcedTarget);
}

void TargetedAction::stop()
{
    _action->stop();
}

void TargetedAction::update(float t)
{
    _action->update(t);
}

TargetedAction* TargetedAction::clone() const
{
    // The inner action is copied, the node shared.
    return create(_forcedTarget, _action->clone());
}

TargetedAction* TargetedAction::reverse() const
{
    FiniteTimeAction* reversed = _action->reverse();
    return reversed ? create(_forcedTarget, reversed) : nullptr;
}

} // namespace kite
