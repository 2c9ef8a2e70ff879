#pragma once

#include "2d/Action.h"

namespace kite {

// Skews the target to given X and Y skew angles, the shorter way from its
// skew at the start (X read modulo 180, Y modulo 360).
class SkewTo : public ActionInterval {
public:
    static SkewTo* create(float duration, float skewX, float skewY);
    bool initWithDuration(float duration, float skewX, float skewY);

    void startWithTarget(Node* target) override;
    void update(float t) override;
    SkewTo* clone() const override;
    SkewTo* reverse() const override { return nullptr; }

protected:
    // SkewBy's deltas.
    float _skewX = 0;
    float _skewY = 0;
    float _startSkewX = 0;
    float _startSkewY = 0;
    float _endSkewX = 0;
    float _endSkewY = 0;
    float _deltaX = 0;
    float _deltaY = 0;
};

// Skews the target by given X and Y angles.
class SkewBy : public SkewTo {
public:
    static SkewBy* create(float duration, float deltaSkewX, float deltaSkewY);
    bool initWithDuration(float duration, float deltaSkewX, float deltaSkewY);

    void startWithTarget(Node* target) override;
    SkewBy* clone() const override;
    SkewBy* reverse() const override;
};

} // namespace kite
