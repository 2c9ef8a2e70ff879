/*
 * Shares the machinery of the eases: initialisation copies the inner action's duration and retains
 * it, and start and stop are forwarded to it. The ease alone keeps time, so the inner action sees
 * progress only through update. The reference is given back in the destructor.
 */
#include "2d/ActionEase.h"

#include "base/RefHolding.h"
#include "console/Log.h"

namespace kite {

bool ActionEase::initWithAction(ActionInterval* action)
{
    if (!action) {
        return false;
    }
    initWithDuration(action->getDuration());
    assignRetained(_inner, action);
    return true;
}

ActionEase::~ActionEase()
{
    releaseAndClear(_inner);
}

void ActionEase::startWithTarget(Node* target)
{
    // On this path neither the ease nor the inner action is started.
    if (!target || !_inner) {
        log("ActionEase::startWithTarget error: target or _inner is nullptr!");
        return;
    }
    ActionInterval::startWithTarget(target);
    _inner->startWithTarget(target);
}

void ActionEase::stop()
{
    if (_inner) {
        _inner->stop();
    }
    Action::stop();
}

void ActionEase::update(float t)
{
    _inner->update(t);
}

ActionInterval* ActionEase::innerReverse() const
{
    // A null result makes initWithAction fail, so an ease built over it comes out null as well.
    return dynamic_cast<ActionInterval*>(_inner->reverse());
}

EaseRateAction* EaseRateAction::create(ActionInterval* action, float rate)
{
    return createWith<EaseRateAction>([=](EaseRateAction& e) { return e.initWithAction(action, rate); });
}

bool EaseRateAction::initWithAction(ActionInterval* action, float rate)
{
    _rate = rate;
    return ActionEase::initWithAction(action);
}

bool EaseElastic::initWithAction(ActionInterval* action, float period)
{
    _period = period;
    return ActionEase::initWithAction(action);
}

} // namespace kite
