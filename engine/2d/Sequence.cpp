/*
 * Plays two actions within one progress value from 0 to 1, divided at _split in proportion to
 * their durations. Each update picks the half that progress falls in, rescales progress to that
 * half's own 0 to 1, and first finishes or starts the inner actions that the step crossed. _last
 * carries the running half from one update to the next, so startWithTarget must reset it before a
 * new run.
 */
#include "2d/Sequence.h"

#include "2d/ActionList.h"
#include "console/Log.h"

#include <cfloat>

namespace kite {

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second)
{
    return createWith<Sequence>([=](Sequence& a) { return a.initWithTwoActions(first, second); });
}

Sequence* Sequence::create(FiniteTimeAction* first, ...)
{
    va_list rest;
    va_start(rest, first);
    std::vector<FiniteTimeAction*> actions = detail::collectActions(first, rest);
    va_end(rest);
    return detail::foldActions<Sequence>(actions);
}

Sequence* Sequence::create(const Vector<FiniteTimeAction*>& actions)
{
    return detail::foldActions<Sequence>(detail::collectActions(actions));
}

bool Sequence::initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second)
{
    if (!first || !second) {
        log("Sequence::initWithTwoActions error: action is nullptr!!");
        return false;
    }
    initWithDuration(first->getDuration() + second->getDuration());
    // Both references are taken only after the null check, and the destructor gives them back.
    first->retain();
    second->retain();
    _actions[0] = first;
    _actions[1] = second;
    return true;
}

Sequence::~Sequence()
{
    for (FiniteTimeAction* action : _actions) {
        if (action) {
            action->release();
        }
    }
}

void Sequence::startWithTarget(Node* target)
{
    if (!target) {
        log("Sequence::startWithTarget error: target is nullptr!");
        return;
    }
    if (!_actions[0] || !_actions[1]) {
        log("Sequence::startWithTarget error: _actions[0] or _actions[1] is nullptr!");
        return;
    }
    if (_duration > FLT_EPSILON) {
        const float firstDuration = _actions[0]->getDuration();
        // Durations 1 and 3 give a split of 0.25. A first action without length gives 0, so any
        // progress from 0 on goes to the second.
        _split = firstDuration > FLT_EPSILON ? firstDuration / _duration : 0;
    }
    ActionInterval::startWithTarget(target);
    _last = -1;
}

void Sequence::stop()
{
    // Only the half that got the latest update is stopped; an earlier one was stopped when time
    // crossed the split.
    if (_last != -1 && _actions[_last]) {
        _actions[_last]->stop();
    }
    ActionInterval::stop();
}

void Sequence::update(float progress)
{
    int found;
    float local;
    if (progress < _split) {
        found = 0;
        // The split can be 0 here only when progress is negative.
        local = _split != 0 ? progress / _split : 1;
    } else {
        found = 1;
        // A split of 1 means the second action has no length, and the division would be by zero.
        // Otherwise, with a split of 0.25, progress 0.5 gives 0.25 / 0.75, about 0.33.
        local = _split == 1 ? 1 : (progress - _split) / (1 - _split);
    }

    if (found == 1 && _last == -1) {
        // The first action never ran: run all of it before the second.
        _actions[0]->startWithTarget(_target);
        updateUnlessScripted(_actions[0], 1.0f);
        _actions[0]->stop();
    } else if (found == 1 && _last == 0) {
        // The previous frame may have left the first action short of its end, so it gets a last
        // update at 1 before it stops.
        updateUnlessScripted(_actions[0], 1.0f);
        _actions[0]->stop();
    } else if (found == 0 && _last == 1) {
        // Time runs backwards across the split.
        updateUnlessScripted(_actions[1], 0.0f);
        _actions[1]->stop();
    }

    // An inner action that is already done gets no further updates.
    if (found == _last && _actions[found]->isDone()) {
        return;
    }
    if (found != _last) {
        _actions[found]->startWithTarget(_target);
    }
    updateUnlessScripted(_actions[found], local);
    _last = found;
}

bool Sequence::isDone() const
{
    if (dynamic_cast<ActionInstant*>(_actions[1])) {
        return _done && _actions[1]->isDone();
    }
    return _done;
}

Sequence* Sequence::clone() const
{
    return createWithTwoActions(_actions[0]->clone(), _actions[1]->clone());
}

Sequence* Sequence::reverse() const
{
    // The order is swapped as well as each action. An inner reverse that returns null, as
    // ScaleTo's does, makes initWithTwoActions log and return false.
    return createWithTwoActions(_actions[1]->reverse(), _actions[0]->reverse());
}

} // namespace kite
