/*
 * Drives two actions with the same progress value. That works only because initWithTwoActions pads
 * the shorter one with a delay until both last equally long. Starting, updating and stopping are
 * then simply passed on to both, the first before the second.
 */
#include "2d/Spawn.h"

#include "2d/ActionList.h"
#include "2d/Sequence.h"
#include "console/Log.h"

namespace kite {

Spawn* Spawn::createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two)
{
    return createWith<Spawn>([=](Spawn& a) { return a.initWithTwoActions(one, two); });
}

Spawn* Spawn::create(FiniteTimeAction* first, ...)
{
    va_list rest;
    va_start(rest, first);
    std::vector<FiniteTimeAction*> actions = detail::collectActions(first, rest);
    va_end(rest);
    return detail::foldActions<Spawn>(actions);
}

Spawn* Spawn::create(const Vector<FiniteTimeAction*>& actions)
{
    return detail::foldActions<Spawn>(detail::collectActions(actions));
}

bool Spawn::initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two)
{
    if (!one || !two) {
        log("Spawn::initWithTwoActions error: action is nullptr!");
        return false;
    }
    const float d1 = one->getDuration();
    const float d2 = two->getDuration();
    initWithDuration(d2 > d1 ? d2 : d1);
    // Durations 2 and 5 turn the first action into a sequence of itself and a delay of 3. Equal
    // durations need no wrapping.
    if (d1 > d2) {
        two = Sequence::createWithTwoActions(two, DelayTime::create(d1 - d2));
    } else if (d1 < d2) {
        one = Sequence::createWithTwoActions(one, DelayTime::create(d2 - d1));
    }
    // The references are taken after the wrapping, so a padded action is held through its
    // sequence.
    one->retain();
    two->retain();
    _one = one;
    _two = two;
    return true;
}

Spawn::~Spawn()
{
    if (_one) {
        _one->release();
    }
    if (_two) {
        _two->release();
    }
}

void Spawn::startWithTarget(Node* target)
{
    if (!target) {
        log("Spawn::startWithTarget error: target is nullptr!");
        return;
    }
    if (!_one || !_two) {
        log("Spawn::startWithTarget error: _one or _two is nullptr!");
        return;
    }
    ActionInterval::startWithTarget(target);
    _one->startWithTarget(target);
    _two->startWithTarget(target);
}

void Spawn::stop()
{
    _one->stop();
    _two->stop();
    ActionInterval::stop();
}

void Spawn::update(float progress)
{
    // For durations 2 and 5, progress 0.4 is where the shorter action ends and its delay begins.
    updateUnlessScripted(_one, progress);
    updateUnlessScripted(_two, progress);
}

Spawn* Spawn::clone() const
{
    return createWithTwoActions(_one->clone(), _two->clone());
}

Spawn* Spawn::reverse() const
{
    // The stored actions already include the padding, so a padded one reverses with its delay in
    // front and starts late.
    return createWithTwoActions(_one->reverse(), _two->reverse());
}

} // namespace kite
