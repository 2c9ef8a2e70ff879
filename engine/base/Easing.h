#pragma once

namespace kite::easing {

// Selects a curve in evaluate(). Values outside -1..30 select sineInOut.
enum class EasingType : int {
    CustomEasing = -1,
    Linear = 0,
    SineIn,
    SineOut,
    SineInOut,
    QuadIn,
    QuadOut,
    QuadInOut,
    CubicIn,
    CubicOut,
    CubicInOut,
    QuartIn,
    QuartOut,
    QuartInOut,
    QuintIn,
    QuintOut,
    QuintInOut,
    ExpoIn,
    ExpoOut,
    ExpoInOut,
    CircIn,
    CircOut,
    CircInOut,
    ElasticIn,
    ElasticOut,
    ElasticInOut,
    BackIn,
    BackOut,
    BackInOut,
    BounceIn,
    BounceOut,
    BounceInOut,
};

// The curve selected by type at t. parameters may be null: the custom curve
// then gives t and the elastic curves use the period 0.3.
float evaluate(float t, EasingType type, const float* parameters);

// Each curve maps linear progress t (0 to 1) to eased progress. Inputs
// outside [0, 1] are not clamped.
float linear(float t);
float sineIn(float t);
float sineOut(float t);
float sineInOut(float t);
float quadIn(float t);
float quadOut(float t);
float quadInOut(float t);
float cubicIn(float t);
float cubicOut(float t);
float cubicInOut(float t);
float quarticIn(float t);
float quarticOut(float t);
float quarticInOut(float t);
float quinticIn(float t);
float quinticOut(float t);
float quinticInOut(float t);
// Ends at 0.999, not 1.
float exponentialIn(float t);
float exponentialOut(float t);
float exponentialInOut(float t);
float circleIn(float t);
float circleOut(float t);
float circleInOut(float t);
// A period of 0 is taken as 0.3 by elasticIn and elasticOut, and as 0.45 by
// elasticInOut, whose halves each span half the time.
float elasticIn(float t, float period);
float elasticOut(float t, float period);
float elasticInOut(float t, float period);
float backIn(float t);
float backOut(float t);
float backInOut(float t);
// The bounce parabola that the bounce curves are built from.
float bounceTime(float t);
float bounceIn(float t);
float bounceOut(float t);
float bounceInOut(float t);
// A cubic Bezier over p[1], p[3], p[5], p[7] of eight floats; null gives t.
float customEase(float t, const float* parameters);
float powerIn(float t, float rate);
float powerOut(float t, float rate);
float powerInOut(float t, float rate);
float quadraticIn(float t);
float quadraticOut(float t);
float quadraticInOut(float t);
float bezier(float a, float b, float c, float d, float t);

} // namespace kite::easing
