/*
 * Plays an inner action repeatedly on one target, a set number of times or without end. Repeat
 * maps its own 0 to 1 progress onto the current repetition, using _total and _nextBoundary, which
 * startWithTarget resets. RepeatForever works on elapsed time and steps the inner action itself.
 * Both retain the inner action until destroyed, and need starting before they are updated or
 * stepped.
 */
#include "2d/Repeat.h"

#include "console/Log.h"

#include <cfloat>
#include <cmath>

namespace kite {

Repeat* Repeat::create(FiniteTimeAction* action, uint32_t times)
{
    return createWith<Repeat>([=](Repeat& a) { return a.initWithAction(action, times); });
}

bool Repeat::initWithAction(FiniteTimeAction* action, uint32_t times)
{
    if (!action) {
        // Leaves _inner null, which is why the destructor checks it.
        return false;
    }
    initWithDuration(action->getDuration() * static_cast<float>(times));
    _times = times;
    _total = 0;
    _innerIsInstant = dynamic_cast<ActionInstant*>(action) != nullptr;
    action->retain();
    _inner = action;
    return true;
}

Repeat::~Repeat()
{
    if (_inner) {
        _inner->release();
    }
}

float Repeat::repetitionShare() const
{
    return _duration > 0 ? _inner->getDuration() / _duration : 0;
}

void Repeat::startWithTarget(Node* target)
{
    _total = 0;
    _nextBoundary = repetitionShare();
    ActionInterval::startWithTarget(target);
    _inner->startWithTarget(target);
}

void Repeat::stop()
{
    _inner->stop();
    ActionInterval::stop();
}

void Repeat::update(float progress)
{
    const float share = repetitionShare();
    if (progress < _nextBoundary) {
        // With four times, progress 0.3 gives 1.2, so the second repetition stands at 0.2.
        updateUnlessScripted(_inner, std::fmod(progress * static_cast<float>(_times), 1.0f));
        return;
    }
    // A large step can finish several repetitions, and each still gets its final update and a
    // restart. With four times and a share of 0.25, a jump from 0 to 0.6 finishes two and leaves
    // the boundary at 0.75. A share of 0 keeps the boundary at 0, so the loop runs on to _times.
    while (_total < _times) {
        updateUnlessScripted(_inner, 1.0f);
        ++_total;
        _inner->stop();
        _inner->startWithTarget(_target);
        _nextBoundary = static_cast<float>(_total + 1) * share;
        if (progress < _nextBoundary) {
            break;
        }
    }
    // The last repetition ends with the repeat, without a restart.
    if (std::fabs(progress - 1.0f) < FLT_EPSILON && _total < _times) {
        updateUnlessScripted(_inner, 1.0f);
        ++_total;
    }
    if (_innerIsInstant) {
        return;
    }
    if (_total == _times) {
        _inner->stop();
    } else {
        // The boundary less one share is where this repetition began: (0.6 - 0.5) / 0.25 = 0.4.
        updateUnlessScripted(_inner, (progress - (_nextBoundary - share)) / share);
    }
}

Repeat* Repeat::clone() const
{
    return create(_inner->clone(), _times);
}

Repeat* Repeat::reverse() const
{
    return create(_inner->reverse(), _times);
}

RepeatForever* RepeatForever::create(ActionInterval* action)
{
    return createWith<RepeatForever>([action](RepeatForever& a) { return a.initWithAction(action); });
}

bool RepeatForever::initWithAction(ActionInterval* action)
{
    if (!action) {
        log("RepeatForever::initWithAction error:action is nullptr!");
        return false;
    }
    action->retain();
    _inner = action;
    return true;
}

RepeatForever::~RepeatForever()
{
    if (_inner) {
        _inner->release();
    }
}

void RepeatForever::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    _inner->startWithTarget(target);
}

void RepeatForever::step(float dt)
{
    _inner->step(dt);
    const float duration = _inner->getDuration();
    // An inner action without a duration is never restarted, which also keeps zero out of the fmod
    // below.
    if (!_inner->isDone() || !(duration > 0)) {
        return;
    }
    float overshoot = _inner->getElapsed() - duration;
    // Whole cycles missed in a long step are dropped, not played: a 2 s action at 7 s elapsed
    // overshoots by 5 and resumes at 1.
    if (overshoot > duration) {
        overshoot = std::fmod(overshoot, duration);
    }
    _inner->startWithTarget(_target);
    // The first step after a restart applies progress 0 and discards its dt.
    _inner->step(0.0f);
    _inner->step(overshoot);
}

RepeatForever* RepeatForever::clone() const
{
    return create(_inner->clone());
}

RepeatForever* RepeatForever::reverse() const
{
    // A reversed action that is no ActionInterval becomes null here, and initWithAction refuses
    // it.
    return create(dynamic_cast<ActionInterval*>(_inner->reverse()));
}

} // namespace kite
