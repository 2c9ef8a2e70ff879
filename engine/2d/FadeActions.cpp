/*
 * Interpolates a node's opacity from the value read at start to an end value. A fade made by
 * reverse() holds a retained link to the fade it undoes and takes its end value from that fade
 * when it starts itself. The original therefore has to start first if the way back is to reach the
 * node's earlier opacity.
 */
#include "2d/FadeActions.h"

#include "2d/IntervalRules.h"
#include "2d/Node.h"

namespace kite {

namespace {

constexpr uint8_t kOpaque = 255;
constexpr uint8_t kTransparent = 0;

// A fade of the given class whose reverse action is fade.
template <typename Fade>
Fade* createLinked(float duration, FadeTo* fade)
{
    Fade* reversed = Fade::create(duration);
    if (reversed) {
        reversed->setReverseAction(fade);
    }
    return reversed;
}

} // namespace

FadeTo* FadeTo::create(float duration, uint8_t opacity)
{
    return createWith<FadeTo>([=](FadeTo& a) { return a.initWithDuration(duration, opacity); });
}

bool FadeTo::initWithDuration(float duration, uint8_t opacity)
{
    ActionInterval::initWithDuration(duration);
    _toOpacity = opacity;
    _fromOpacity = opacity;
    return true;
}

FadeTo::~FadeTo()
{
    link(nullptr);
}

void FadeTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (target) {
        _fromOpacity = target->getOpacity();
    }
}

void FadeTo::update(float t)
{
    if (_target) {
        const float from = _fromOpacity;
        // The sum is done in float, so a falling fade works: from 255 to 0 at t = 0.25 gives -255
        // * 0.25 + 255 = 191.25 before narrowing.
        _target->setOpacity(detail::lowByte((static_cast<float>(_toOpacity) - from) * t + from));
    }
}

FadeTo* FadeTo::clone() const
{
    return create(_duration, _toOpacity);
}

void FadeTo::link(FadeTo* fade)
{
    // A fade linked to itself is not retained: holding itself would never
    // let it go.
    FadeTo* held = _reverseAction == this ? nullptr : _reverseAction;
    // Retaining comes before releasing, so linking the fade already held cannot drop its last
    // reference.
    if (fade && fade != this) {
        fade->retain();
    }
    if (held) {
        held->release();
    }
    _reverseAction = fade;
}

template <typename Fade>
Fade* FadeTo::createDirected(float duration, uint8_t opacity)
{
    return createWith<Fade>([=](Fade& a) {
        a.initWithDuration(duration, opacity);
        // 255 - opacity presets 0 for a FadeIn and 255 for a FadeOut.
        a.presetFromOpacity(static_cast<uint8_t>(kOpaque - opacity));
        return true;
    });
}

void FadeTo::startTowardsLinked(Node* target, uint8_t fallback)
{
    // Read at start, not when the reverse is made: the linked fade learns its real from opacity
    // only when it starts.
    _toOpacity = _reverseAction ? _reverseAction->_fromOpacity : fallback;
    FadeTo::startWithTarget(target);
}

FadeIn* FadeIn::create(float duration)
{
    return createDirected<FadeIn>(duration, kOpaque);
}

void FadeIn::startWithTarget(Node* target)
{
    startTowardsLinked(target, kOpaque);
}

FadeTo* FadeIn::reverse() const
{
    // The cast is needed because linking changes this fade's reference count.
    return createLinked<FadeOut>(_duration, const_cast<FadeIn*>(this));
}

FadeOut* FadeOut::create(float duration)
{
    return createDirected<FadeOut>(duration, kTransparent);
}

void FadeOut::startWithTarget(Node* target)
{
    startTowardsLinked(target, kTransparent);
}

FadeTo* FadeOut::reverse() const
{
    return createLinked<FadeIn>(_duration, const_cast<FadeOut*>(this));
}

} // namespace kite
