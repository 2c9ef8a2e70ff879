#pragma once

#include "2d/Action.h"

#include <cstdint>

namespace kite {

// Fades the target's opacity to a value.
class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity);
    bool initWithDuration(float duration, uint8_t opacity);
    ~FadeTo() override;

    void startWithTarget(Node* target) override;
    void update(float t) override;
    FadeTo* clone() const override;
    FadeTo* reverse() const override { return nullptr; }

protected:
    // A FadeIn or FadeOut heading for opacity; until it starts, its from
    // opacity is the other end, where its own reverse would go.
    template <typename Fade>
    static Fade* createDirected(float duration, uint8_t opacity);
    // FadeIn and FadeOut: heads back to the opacity the linked fade started
    // from, or to fallback without one. The link is retained, so the fade
    // it names stays alive however the two are run.
    void startTowardsLinked(Node* target, uint8_t fallback);
    void link(FadeTo* fade);
    void presetFromOpacity(uint8_t opacity) { _fromOpacity = opacity; }

    uint8_t _toOpacity = 0;
    uint8_t _fromOpacity = 0;
    FadeTo* _reverseAction = nullptr;
};

// Fades to fully opaque, or, as the reverse of a FadeOut, back to the
// opacity that FadeOut started from.
class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);

    void setReverseAction(FadeTo* fade) { link(fade); }
    void startWithTarget(Node* target) override;
    FadeIn* clone() const override { return create(_duration); }
    FadeTo* reverse() const override;
};

// Fades to fully transparent, or, as the reverse of a FadeIn, back to the
// opacity that FadeIn started from.
class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);

    void setReverseAction(FadeTo* fade) { link(fade); }
    void startWithTarget(Node* target) override;
    FadeOut* clone() const override { return create(_duration); }
    FadeTo* reverse() const override;
};

} // namespace kite
