#pragma once

#include "2d/ActionEase.h"
#include "base/Easing.h"

namespace kite {

// The easing actions. Each replays its inner action along one curve of
// kite::easing; its declaration names the class its reverse is made of.
// The polynomial and circle eases reverse to their own class (an In stays
// an In): deliberate, kept for the animations built on that behaviour.

class EaseBackIn;
class EaseBackOut;
class EaseBounceIn;
class EaseBounceOut;
class EaseElasticIn;
class EaseElasticOut;
class EaseExponentialIn;
class EaseExponentialOut;
class EaseSineIn;
class EaseSineOut;

class EaseExponentialIn final : public detail::CurveEase<EaseExponentialIn, easing::exponentialIn, EaseExponentialOut> {
};
class EaseExponentialOut final
    : public detail::CurveEase<EaseExponentialOut, easing::exponentialOut, EaseExponentialIn> {};
class EaseExponentialInOut final : public detail::CurveEase<EaseExponentialInOut, easing::exponentialInOut> {};
class EaseSineIn final : public detail::CurveEase<EaseSineIn, easing::sineIn, EaseSineOut> {};
class EaseSineOut final : public detail::CurveEase<EaseSineOut, easing::sineOut, EaseSineIn> {};
class EaseSineInOut final : public detail::CurveEase<EaseSineInOut, easing::sineInOut> {};
class EaseBounceIn final : public detail::CurveEase<EaseBounceIn, easing::bounceIn, EaseBounceOut> {};
class EaseBounceOut final : public detail::CurveEase<EaseBounceOut, easing::bounceOut, EaseBounceIn> {};
class EaseBounceInOut final : public detail::CurveEase<EaseBounceInOut, easing::bounceInOut> {};
class EaseBackIn final : public detail::CurveEase<EaseBackIn, easing::backIn, EaseBackOut> {};
class EaseBackOut final : public detail::CurveEase<EaseBackOut, easing::backOut, EaseBackIn> {};
class EaseBackInOut final : public detail::CurveEase<EaseBackInOut, easing::backInOut> {};
class EaseQuadraticActionIn final : public detail::CurveEase<EaseQuadraticActionIn, easing::quadraticIn> {};
class EaseQuadraticActionOut final : public detail::CurveEase<EaseQuadraticActionOut, easing::quadraticOut> {};
class EaseQuadraticActionInOut final : public detail::CurveEase<EaseQuadraticActionInOut, easing::quadraticInOut> {};
class EaseCubicActionIn final : public detail::CurveEase<EaseCubicActionIn, easing::cubicIn> {};
class EaseCubicActionOut final : public detail::CurveEase<EaseCubicActionOut, easing::cubicOut> {};
class EaseCubicActionInOut final : public detail::CurveEase<EaseCubicActionInOut, easing::cubicInOut> {};
class EaseQuarticActionIn final : public detail::CurveEase<EaseQuarticActionIn, easing::quarticIn> {};
class EaseQuarticActionOut final : public detail::CurveEase<EaseQuarticActionOut, easing::quarticOut> {};
class EaseQuarticActionInOut final : public detail::CurveEase<EaseQuarticActionInOut, easing::quarticInOut> {};
class EaseQuinticActionIn final : public detail::CurveEase<EaseQuinticActionIn, easing::quinticIn> {};
class EaseQuinticActionOut final : public detail::CurveEase<EaseQuinticActionOut, easing::quinticOut> {};
class EaseQuinticActionInOut final : public detail::CurveEase<EaseQuinticActionInOut, easing::quinticInOut> {};
class EaseCircleActionIn final : public detail::CurveEase<EaseCircleActionIn, easing::circleIn> {};
class EaseCircleActionOut final : public detail::CurveEase<EaseCircleActionOut, easing::circleOut> {};
class EaseCircleActionInOut final : public detail::CurveEase<EaseCircleActionInOut, easing::circleInOut> {};

// t^rate, t^(1/rate) and their joined halves; the reverse takes 1/rate.
class EaseIn final : public detail::ParameterEase<EaseIn, EaseRateAction, easing::powerIn> {};
class EaseOut final : public detail::ParameterEase<EaseOut, EaseRateAction, easing::powerOut> {};
class EaseInOut final : public detail::ParameterEase<EaseInOut, EaseRateAction, easing::powerInOut> {};

// The elastic eases keep their period when reversed. A period of 0 is
// taken as 0.45 by the in-out curve and as 0.3 by the others.
class EaseElasticIn final
    : public detail::ParameterEase<EaseElasticIn, EaseElastic, easing::elasticIn, EaseElasticOut> {};
class EaseElasticOut final
    : public detail::ParameterEase<EaseElasticOut, EaseElastic, easing::elasticOut, EaseElasticIn> {};
class EaseElasticInOut final : public detail::ParameterEase<EaseElasticInOut, EaseElastic, easing::elasticInOut> {};

// Replays its inner action along a one-dimensional cubic Bezier curve of
// four control values; callers set them before the action runs. Until
// then the curve is the straight line, t itself.
class EaseBezierAction : public ActionEase {
public:
    static EaseBezierAction* create(ActionInterval* action);
    virtual void setBezierControlPoints(float p0, float p1, float p2, float p3);

    void update(float t) override;
    EaseBezierAction* clone() const override;
    // The same curve run backwards: the control values in reverse order.
    EaseBezierAction* reverse() const override;

private:
    // The ease over action with the control values p.
    static EaseBezierAction* createWithPoints(ActionInterval* action, float p0, float p1, float p2, float p3);

    float _p0 = 0;
    float _p1 = 1.0f / 3;
    float _p2 = 2.0f / 3;
    float _p3 = 1;
};

} // namespace kite
