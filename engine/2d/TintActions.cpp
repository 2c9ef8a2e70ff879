/*
 * Changes a node's colour over time, either to a fixed colour or by signed amounts. Both actions
 * record the target's colour in startWithTarget, and update computes each colour from that record
 * and the progress, so rounding does not build up from step to step. update must therefore follow
 * startWithTarget.
 */
#include "2d/TintActions.h"

#include "2d/IntervalRules.h"
#include "2d/Node.h"

namespace kite {

namespace {

// from + delta x t in floating point, wrapped to a component.
uint8_t tinted(float from, float delta, float t)
{
    // With from 200, delta 100 and t 1 the sum is 300, which wraps to 300 - 256 = 44.
    return detail::lowByte(from + delta * t);
}

} // namespace

TintTo* TintTo::create(float duration, uint8_t red, uint8_t green, uint8_t blue)
{
    return createWith<TintTo>([=](TintTo& a) { return a.initWithDuration(duration, red, green, blue); });
}

TintTo* TintTo::create(float duration, const Color3B& color)
{
    return create(duration, color.r, color.g, color.b);
}

bool TintTo::initWithDuration(float duration, uint8_t red, uint8_t green, uint8_t blue)
{
    ActionInterval::initWithDuration(duration);
    _to = Color3B(red, green, blue);
    return true;
}

void TintTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target) {
        _from = target->getColor();
    }
}

void TintTo::update(float t)
{
    if (!_target) {
        return;
    }
    // The difference is taken in float so it can be negative: from 200 to 100 at t 0.5 gives 200 -
    // 50 = 150.
    auto component = [t](uint8_t from, uint8_t to) {
        return tinted(from, static_cast<float>(to) - static_cast<float>(from), t);
    };
    _target->setColor(Color3B(component(_from.r, _to.r), component(_from.g, _to.g), component(_from.b, _to.b)));
}

TintTo* TintTo::clone() const
{
    // Only the duration and goal are passed on; the clone records a start colour of its own when
    // it starts.
    return create(_duration, _to);
}

TintBy* TintBy::create(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue)
{
    return createWith<TintBy>([=](TintBy& a) { return a.initWithDuration(duration, deltaRed, deltaGreen, deltaBlue); });
}

bool TintBy::initWithDuration(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue)
{
    ActionInterval::initWithDuration(duration);
    _deltaR = deltaRed;
    _deltaG = deltaGreen;
    _deltaB = deltaBlue;
    return true;
}

void TintBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target) {
        const Color3B& color = target->getColor();
        _fromR = color.r;
        _fromG = color.g;
        _fromB = color.b;
    }
}

void TintBy::update(float t)
{
    if (_target) {
        _target->setColor(Color3B(tinted(_fromR, _deltaR, t), tinted(_fromG, _deltaG, t), tinted(_fromB, _deltaB, t)));
    }
}

TintBy* TintBy::clone() const
{
    return create(_duration, _deltaR, _deltaG, _deltaB);
}

TintBy* TintBy::reverse() const
{
    // Negating an int16_t yields an int, hence the casts. The reversed action counts from the
    // colour the target has when it starts, not from this action's _from values.
    return create(_duration, static_cast<int16_t>(-_deltaR), static_cast<int16_t>(-_deltaG),
                  static_cast<int16_t>(-_deltaB));
}

} // namespace kite
