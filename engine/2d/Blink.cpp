/*
 * Toggles the target's visibility from the action's progress; startWithTarget() saves the
 * visibility that stop() puts back, so a blink cut short leaves no node hidden.
 */
#include "2d/Blink.h"

#include "2d/Node.h"
#include "console/Log.h"

#include <cmath>

namespace kite {

Blink* Blink::create(float duration, int blinks)
{
    return createWith<Blink>([=](Blink& a) { return a.initWithDuration(duration, blinks); });
}

bool Blink::initWithDuration(float duration, int blinks)
{
    if (blinks < 0) {
        log("Blink::initWithDuration error:blinks should be >= 0");
        return false;
    }
    ActionInterval::initWithDuration(duration);
    _times = blinks;
    return true;
}

void Blink::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target) {
        _originalVisible = target->isVisible();
    }
}

void Blink::stop()
{
    if (_target) {
        _target->setVisible(_originalVisible);
    }
    ActionInterval::stop();
}

void Blink::update(float t)
{
    if (!_target || isDone()) {
        return;
    }
    // No blinks give an infinite slice: hidden all the way.
    const float slice = 1.0f / static_cast<float>(_times);
    // With 2 blinks the slice is 0.5: t = 0.6 gives m = 0.1, below 0.25, so hidden; t = 0.8 gives
    // 0.3, so shown. A t on a slice boundary is hidden.
    const float m = std::fmod(t, slice);
    _target->setVisible(m > slice / 2);
}

Blink* Blink::clone() const
{
    return create(_duration, _times);
}

Blink* Blink::reverse() const
{
    return create(_duration, _times);
}

} // namespace kite
