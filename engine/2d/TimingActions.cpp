/*
 * Provides a filler, a delay and an action that plays another one backwards. ReverseTime holds its
 * own retained clone, starts and stops it along with itself, and feeds it mirrored progress.
 */
#include "2d/TimingActions.h"

#include "console/Log.h"

namespace kite {

ExtraAction* ExtraAction::create()
{
    return createWith<ExtraAction>([](ExtraAction&) { return true; });
}

DelayTime* DelayTime::create(float seconds)
{
    return createWith<DelayTime>([seconds](DelayTime& a) { return a.initWithDuration(seconds); });
}

ReverseTime* ReverseTime::create(FiniteTimeAction* action)
{
    // The clone keeps the caller's action free to run elsewhere. A null action stays null here and
    // is turned down by initWithAction.
    FiniteTimeAction* copy = action ? action->clone() : nullptr;
    return createWith<ReverseTime>([copy](ReverseTime& a) { return a.initWithAction(copy); });
}

bool ReverseTime::initWithAction(FiniteTimeAction* action)
{
    if (!action || action == _other) {
        log("ReverseTime::initWithAction error: action is null or action equal to _other");
        return false;
    }
    initWithDuration(action->getDuration());
    action->retain();
    if (_other) {
        _other->release();
    }
    _other = action;
    return true;
}

ReverseTime::~ReverseTime()
{
    if (_other) {
        _other->release();
    }
}

void ReverseTime::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _other->startWithTarget(target);
}

void ReverseTime::stop()
{
    _other->stop();
    ActionInterval::stop();
}

void ReverseTime::update(float progress)
{
    // Progress 0.25 becomes 0.75, so the inner action starts at its end and finishes at its
    // beginning.
    if (_other) {
        updateUnlessScripted(_other, 1 - progress);
    }
}

ReverseTime* ReverseTime::clone() const
{
    return create(_other);
}

FiniteTimeAction* ReverseTime::reverse() const
{
    // Reversing twice gives the forward action, so a plain clone is enough.
    return _other->clone();
}

} // namespace kite
