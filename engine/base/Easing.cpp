/*
 * Computes easing curves: each maps a progress value t to an eased value, and evaluate() picks one
 * of them by type through a table of function pointers. The In forms start slowly, the Out forms
 * mirror them, and the InOut forms join two halves at t = 0.5. Apart from the constants and tables
 * there is no state, so calls do not affect each other.
 */
#include "base/Easing.h"

#include <cmath>
#include <iterator>

namespace kite::easing {

namespace {

constexpr float kPi = 3.14159274f;
constexpr float kHalfPi = 1.57079637f;
constexpr float kDefaultElasticPeriod = 0.3f;
constexpr float kElasticInOutPeriod = 0.45f;
// Sets how far the back curves overshoot: with this value backIn dips to about -0.1 near t = 0.42.
constexpr float kOvershoot = 1.70158f;
// kOvershoot times 1.525, used where each half of the curve has half the time.
constexpr float kOvershootInOut = 2.5949094f;

// Only an exact 0 is replaced, which also keeps the elastic curves from dividing by zero.
float periodOr(float period, float fallback)
{
    return period == 0.0f ? fallback : period;
}

using Curve = float (*)(float t, const float* parameters);

// Reads the period from the first parameter. A stored 0 passes through unchanged, and the elastic
// curve then puts in its own default.
float elasticPeriod(const float* parameters)
{
    return parameters ? parameters[0] : kDefaultElasticPeriod;
}

// Indexed by the type's value + 1.
constexpr Curve kCurves[] = {
    customEase,
    [](float t, const float*) { return linear(t); },
    [](float t, const float*) { return sineIn(t); },
    [](float t, const float*) { return sineOut(t); },
    [](float t, const float*) { return sineInOut(t); },
    [](float t, const float*) { return quadIn(t); },
    [](float t, const float*) { return quadOut(t); },
    [](float t, const float*) { return quadInOut(t); },
    [](float t, const float*) { return cubicIn(t); },
    [](float t, const float*) { return cubicOut(t); },
    [](float t, const float*) { return cubicInOut(t); },
    [](float t, const float*) { return quarticIn(t); },
    [](float t, const float*) { return quarticOut(t); },
    [](float t, const float*) { return quarticInOut(t); },
    [](float t, const float*) { return quinticIn(t); },
    [](float t, const float*) { return quinticOut(t); },
    [](float t, const float*) { return quinticInOut(t); },
    [](float t, const float*) { return exponentialIn(t); },
    [](float t, const float*) { return exponentialOut(t); },
    [](float t, const float*) { return exponentialInOut(t); },
    [](float t, const float*) { return circleIn(t); },
    [](float t, const float*) { return circleOut(t); },
    [](float t, const float*) { return circleInOut(t); },
    [](float t, const float* p) { return elasticIn(t, elasticPeriod(p)); },
    [](float t, const float* p) { return elasticOut(t, elasticPeriod(p)); },
    [](float t, const float* p) { return elasticInOut(t, elasticPeriod(p)); },
    [](float t, const float*) { return backIn(t); },
    [](float t, const float*) { return backOut(t); },
    [](float t, const float*) { return backInOut(t); },
    [](float t, const float*) { return bounceIn(t); },
    [](float t, const float*) { return bounceOut(t); },
    [](float t, const float*) { return bounceInOut(t); },
};

} // namespace

// Shifting by one puts CustomEasing (-1) at index 0 and BounceInOut (30) at 31, the last entry. A
// type of 31 gives index 32, fails the range check and falls back to sineInOut. The table order
// must therefore follow the enum exactly.
float evaluate(float t, EasingType type, const float* parameters)
{
    int index = static_cast<int>(type) + 1;
    if (index < 0 || index >= static_cast<int>(std::size(kCurves))) {
        return sineInOut(t);
    }
    return kCurves[index](t, parameters);
}

float linear(float t)
{
    return t;
}

float sineIn(float t)
{
    return 1.0f - std::cos(t * kHalfPi);
}

float sineOut(float t)
{
    return std::sin(t * kHalfPi);
}

float sineInOut(float t)
{
    return (std::cos(kPi * t) - 1.0f) * -0.5f;
}

float quadIn(float t)
{
    return t * t;
}

float quadOut(float t)
{
    // Equals 1 - (1 - t)^2; t = 0.5 gives -0.5 * -1.5 = 0.75.
    return -t * (t - 2.0f);
}

float quadInOut(float t)
{
    float u = t * 2.0f;
    if (u < 1.0f) {
        return 0.5f * u * u;
    }
    float v = u - 1.0f;
    // The mirrored half: t = 0.75 gives u = 1.5, v = 0.5 and a result of 0.875, matching 0.125 at
    // t = 0.25.
    return -0.5f * (v * (v - 2.0f) - 1.0f);
}

float cubicIn(float t)
{
    return t * t * t;
}

float cubicOut(float t)
{
    float v = t - 1.0f;
    return v * v * v + 1.0f;
}

float cubicInOut(float t)
{
    float u = t * 2.0f;
    if (u < 1.0f) {
        return 0.5f * u * u * u;
    }
    float v = u - 2.0f;
    // v runs from -1 to 0 here, so the cube climbs to 0 and the result to 1; t = 0.75 gives v =
    // -0.5 and 0.9375.
    return 0.5f * (v * v * v + 2.0f);
}

float quarticIn(float t)
{
    return t * t * t * t;
}

float quarticOut(float t)
{
    float v = t - 1.0f;
    // An even power loses the sign of v, so the result is negated, unlike in the cubic and quintic
    // forms; t = 0.5 gives 0.9375.
    return -(v * v * v * v - 1.0f);
}

float quarticInOut(float t)
{
    float u = t * 2.0f;
    if (u < 1.0f) {
        return 0.5f * u * u * u * u;
    }
    float v = u - 2.0f;
    return -0.5f * (v * v * v * v - 2.0f);
}

float quinticIn(float t)
{
    return t * t * t * t * t;
}

float quinticOut(float t)
{
    float v = t - 1.0f;
    return v * v * v * v * v + 1.0f;
}

float quinticInOut(float t)
{
    float u = t * 2.0f;
    if (u < 1.0f) {
        return 0.5f * u * u * u * u * u;
    }
    float v = u - 2.0f;
    return 0.5f * (v * v * v * v * v + 2.0f);
}

float exponentialIn(float t)
{
    // Zero is handled apart because the formula does not quite reach it: 2^-10 is about 0.000977,
    // slightly less than the 0.001 taken off.
    return t == 0.0f ? 0.0f : std::exp2(10.0f * (t - 1.0f)) - 0.001f;
}

float exponentialOut(float t)
{
    // Without the exact case the curve would end at 1 - 2^-10, about 0.999.
    return t == 1.0f ? 1.0f : 1.0f - std::exp2(-10.0f * t);
}

float exponentialInOut(float t)
{
    // Both ends are returned exactly, since the halves would miss them by 0.5 * 2^-10. At t = 0.5,
    // v is 0 and the result is 0.5.
    if (t == 0.0f || t == 1.0f) {
        return t;
    }
    float v = 2.0f * t - 1.0f;
    if (t < 0.5f) {
        return 0.5f * std::exp2(10.0f * v);
    }
    return 0.5f * (2.0f - std::exp2(-10.0f * v));
}

float circleIn(float t)
{
    // Needs t within -1 to 1; beyond that the root of a negative number gives NaN.
    return -(std::sqrt(1.0f - t * t) - 1.0f);
}

float circleOut(float t)
{
    float v = t - 1.0f;
    return std::sqrt(1.0f - v * v);
}

float circleInOut(float t)
{
    float u = t * 2.0f;
    if (u < 1.0f) {
        return -0.5f * (std::sqrt(1.0f - u * u) - 1.0f);
    }
    float v = u - 2.0f;
    return 0.5f * (std::sqrt(1.0f - v * v) + 1.0f);
}

float elasticIn(float t, float period)
{
    if (t == 0.0f || t == 1.0f) {
        return t;
    }
    period = periodOr(period, kDefaultElasticPeriod);
    float v = t - 1.0f;
    // A shift of a quarter period puts the sine at -1 when v is 0, so the curve arrives at exactly
    // 1 as t nears 1.
    float s = period / 4.0f;
    return -std::exp2(10.0f * v) * std::sin((v - s) * kPi * 2.0f / period);
}

float elasticOut(float t, float period)
{
    if (t == 0.0f || t == 1.0f) {
        return t;
    }
    period = periodOr(period, kDefaultElasticPeriod);
    float s = period / 4.0f;
    return std::exp2(-10.0f * t) * std::sin((t - s) * kPi * 2.0f / period) + 1.0f;
}

float elasticInOut(float t, float period)
{
    if (t == 0.0f || t == 1.0f) {
        return t;
    }
    period = periodOr(period, kElasticInOutPeriod);
    float s = period / 4.0f;
    float v = 2.0f * t - 1.0f;
    // At t = 0.5 the wave is -1 and both branches give 0.5, so the halves meet.
    float wave = std::sin((v - s) * kPi * 2.0f / period);
    if (v < 0.0f) {
        return -0.5f * std::exp2(10.0f * v) * wave;
    }
    return 0.5f * std::exp2(-10.0f * v) * wave + 1.0f;
}

float backIn(float t)
{
    // The factor 2.70158 is kOvershoot + 1, which makes the curve end at 1. Change the two
    // together.
    return t * t * (2.70158f * t - kOvershoot);
}

float backOut(float t)
{
    float v = t - 1.0f;
    return v * v * (2.70158f * v + kOvershoot) + 1.0f;
}

float backInOut(float t)
{
    float u = t * 2.0f;
    if (u < 1.0f) {
        // Here too the factor is the overshoot plus 1, giving 0.5 at u = 1.
        return 0.5f * u * u * (3.5949094f * u - kOvershootInOut);
    }
    float v = u - 2.0f;
    return 0.5f * v * v * (3.5949094f * v + kOvershootInOut) + 1.0f;
}

float bounceTime(float t)
{
    // Four parabolas; a value on a break takes the next one.
    struct Segment {
        float below, offset, top;
    };
    static constexpr Segment kSegments[] = {
        {0.363636374f, 0.0f, 0.0f},
        {0.727272749f, 0.545454562f, 0.75f},
        {0.909090936f, 0.818181813f, 0.9375f},
        {INFINITY, 0.954545438f, 0.984375f},
    };
    const Segment* s = kSegments;
    // Stops at the first segment whose bound lies above t. For t = 0.8 that is the third: d is
    // about -0.018 and the result about 0.94. The negated test also sends NaN on to the last
    // segment, where the second condition ends the walk.
    while (!(t < s->below) && s != std::end(kSegments) - 1) {
        ++s;
    }
    float d = t - s->offset;
    return 7.5625f * d * d + s->top;
}

float bounceIn(float t)
{
    // Plays the bounce backwards in time and upside down, so the small bounces come first.
    return 1.0f - bounceTime(1.0f - t);
}

float bounceOut(float t)
{
    return bounceTime(t);
}

float bounceInOut(float t)
{
    if (t < 0.5f) {
        return (1.0f - bounceTime(1.0f - t * 2.0f)) * 0.5f;
    }
    return bounceTime(t * 2.0f - 1.0f) * 0.5f + 0.5f;
}

// Takes t directly as the Bezier parameter and never reads the even slots. With p[1] = p[3] = 0
// and p[5] = p[7] = 1, t = 0.25 gives 0.140625 + 0.015625 = 0.15625.
float customEase(float t, const float* p)
{
    if (!p) {
        return t;
    }
    float r = 1.0f - t;
    return p[1] * r * r * r + 3.0f * p[3] * t * r * r + 3.0f * p[5] * t * t * r + p[7] * t * t * t;
}

float powerIn(float t, float rate)
{
    return std::pow(t, rate);
}

float powerOut(float t, float rate)
{
    // The inverse of powerIn for the same rate: at rate 2, 0.25 becomes 0.5. The rate must not be
    // 0.
    return std::pow(t, 1.0f / rate);
}

float powerInOut(float t, float rate)
{
    float u = t * 2.0f;
    if (u < 1.0f) {
        return 0.5f * std::pow(u, rate);
    }
    // Mirrors the first half; at rate 2, t = 0.75 gives 1 - 0.5 * 0.25 = 0.875, as quadInOut does.
    return 1.0f - 0.5f * std::pow(2.0f - u, rate);
}

float quadraticIn(float t)
{
    return quadIn(t);
}

float quadraticOut(float t)
{
    return quadOut(t);
}

float quadraticInOut(float t)
{
    return quadInOut(t);
}

// Weighs four scalar values with the cubic Bernstein terms, so t = 0 gives a and t = 1 gives d.
float bezier(float a, float b, float c, float d, float t)
{
    float r = 1.0f - t;
    return std::pow(r, 3.0f) * a + 3.0f * t * r * r * b + 3.0f * t * t * r * c + std::pow(t, 3.0f) * d;
}

} // namespace kite::easing
