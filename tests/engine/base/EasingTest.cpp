/*
 * Checks the single-precision easing curves against closed forms worked out in double precision. A
 * table pairs each curve that takes only a time with its type and its closed form, and one test
 * walks it, also checking that evaluate picks the same curve for the type. The elastic, custom,
 * power and Bezier functions need further arguments and have tests of their own. Exact comparison
 * is used where two calls must take the same path, and a tolerance where float meets double.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "base/Easing.h"

using namespace kite::easing;

namespace {

// Closed forms in double precision, to check the single-precision curves.
constexpr double kPi = 3.14159265358979323846;

// Four parabolas with low points at 0, 0.75, 0.9375 and 0.984375. Neighbours meet at 1: at x = 1 /
// 2.75 the first gives 7.5625 / 2.75^2 = 1 and the second 0.25 + 0.75 = 1.
double bounce(double x)
{
    if (x < 1 / 2.75)
        return 7.5625 * x * x;
    if (x < 2 / 2.75)
        return 7.5625 * std::pow(x - 1.5 / 2.75, 2) + 0.75;
    if (x < 2.5 / 2.75)
        return 7.5625 * std::pow(x - 2.25 / 2.75, 2) + 0.9375;
    return 7.5625 * std::pow(x - 2.625 / 2.75, 2) + 0.984375;
}

double elastic(double t, double period, bool in)
{
    // The ends are returned as they are, since the decaying wave has not quite died out at its far
    // end, where its factor is still 2^-10.
    if (t == 0 || t == 1)
        return t;
    double s = period / 4;
    if (in)
        return -std::pow(2, 10 * (t - 1)) * std::sin((t - 1 - s) * 2 * kPi / period);
    return std::pow(2, -10 * t) * std::sin((t - s) * 2 * kPi / period) + 1;
}

// The time is mapped to v from -1 to 1, growing before 0 and decaying after it. At v = 0 the wave
// is -1 and both branches give 0.5. The ends get no special case, so this form is used only for
// times between them.
double elasticInOutForm(double t, double period)
{
    double s = period / 4, v = 2 * t - 1;
    double wave = std::sin((v - s) * 2 * kPi / period);
    return v < 0 ? -0.5 * std::pow(2, 10 * v) * wave : 0.5 * std::pow(2, -10 * v) * wave + 1;
}

// Builds an in-out curve from its in half: the first half is shrunk to half size, the second is
// the same turned round. For a square, 0.25 gives 0.5^2 / 2 = 0.125 and 0.75 gives 1 - 0.125 =
// 0.875.
double inOut(double t, const std::function<double(double)>& in)
{
    return t < 0.5 ? in(2 * t) / 2 : 1 - in(2 - 2 * t) / 2;
}

// One row of the table. The pointer takes a single float, so curves with a period do not fit in
// here.
struct Curve {
    const char* name;
    EasingType type;
    float (*curve)(float);
    std::function<double(double)> closedForm;
};

const double kBack = 1.70158;
const double kBackInOut = 2.5949094;

const Curve kCurves[] = {
    {"linear", EasingType::Linear, linear, [](double t) { return t; }},
    {"sineIn", EasingType::SineIn, sineIn, [](double t) { return 1 - std::cos(t * kPi / 2); }},
    {"sineOut", EasingType::SineOut, sineOut, [](double t) { return std::sin(t * kPi / 2); }},
    {"sineInOut", EasingType::SineInOut, sineInOut, [](double t) { return (1 - std::cos(kPi * t)) / 2; }},
    {"quadIn", EasingType::QuadIn, quadIn, [](double t) { return t * t; }},
    {"quadOut", EasingType::QuadOut, quadOut, [](double t) { return 1 - (1 - t) * (1 - t); }},
    {"quadInOut", EasingType::QuadInOut, quadInOut, [](double t) { return inOut(t, [](double u) { return u * u; }); }},
    {"cubicIn", EasingType::CubicIn, cubicIn, [](double t) { return t * t * t; }},
    {"cubicOut", EasingType::CubicOut, cubicOut, [](double t) { return 1 - std::pow(1 - t, 3); }},
    {"cubicInOut", EasingType::CubicInOut, cubicInOut,
     [](double t) { return inOut(t, [](double u) { return std::pow(u, 3); }); }},
    {"quarticIn", EasingType::QuartIn, quarticIn, [](double t) { return std::pow(t, 4); }},
    {"quarticOut", EasingType::QuartOut, quarticOut, [](double t) { return 1 - std::pow(1 - t, 4); }},
    {"quarticInOut", EasingType::QuartInOut, quarticInOut,
     [](double t) { return inOut(t, [](double u) { return std::pow(u, 4); }); }},
    {"quinticIn", EasingType::QuintIn, quinticIn, [](double t) { return std::pow(t, 5); }},
    {"quinticOut", EasingType::QuintOut, quinticOut, [](double t) { return 1 - std::pow(1 - t, 5); }},
    {"quinticInOut", EasingType::QuintInOut, quinticInOut,
     [](double t) { return inOut(t, [](double u) { return std::pow(u, 5); }); }},
    {"exponentialIn", EasingType::ExpoIn, exponentialIn,
     [](double t) { return t == 0 ? 0 : std::pow(2, 10 * (t - 1)) - 0.001; }},
    {"exponentialOut", EasingType::ExpoOut, exponentialOut,
     [](double t) { return t == 1 ? 1 : 1 - std::pow(2, -10 * t); }},
    {"exponentialInOut", EasingType::ExpoInOut, exponentialInOut,
     [](double t) {
         // Without this the formula would give 2^-10 / 2, about 0.0005, at time 0 and miss 1 by as
         // much at the other end.
         if (t == 0 || t == 1)
             return t;
         return t < 0.5 ? std::pow(2, 10 * (2 * t - 1)) / 2 : (2 - std::pow(2, -10 * (2 * t - 1))) / 2;
     }},
    {"circleIn", EasingType::CircIn, circleIn, [](double t) { return 1 - std::sqrt(1 - t * t); }},
    {"circleOut", EasingType::CircOut, circleOut, [](double t) { return std::sqrt(1 - (t - 1) * (t - 1)); }},
    {"circleInOut", EasingType::CircInOut, circleInOut,
     [](double t) { return inOut(t, [](double u) { return 1 - std::sqrt(1 - u * u); }); }},
    {"backIn", EasingType::BackIn, backIn, [](double t) { return t * t * ((kBack + 1) * t - kBack); }},
    {"backOut", EasingType::BackOut, backOut,
     [](double t) { return 1 - (1 - t) * (1 - t) * ((kBack + 1) * (1 - t) - kBack); }},
    {"backInOut", EasingType::BackInOut, backInOut,
     [](double t) { return inOut(t, [](double u) { return u * u * ((kBackInOut + 1) * u - kBackInOut); }); }},
    {"bounceIn", EasingType::BounceIn, bounceIn, [](double t) { return 1 - bounce(1 - t); }},
    {"bounceOut", EasingType::BounceOut, bounceOut, bounce},
    {"bounceInOut", EasingType::BounceInOut, bounceInOut,
     [](double t) { return inOut(t, [](double u) { return 1 - bounce(1 - u); }); }},
};

} // namespace

TEST(EasingTest, CurvesMatchClosedForms)
{
    for (const Curve& c : kCurves) {
        for (float t : {0.0f, 0.1f, 0.3f, 0.5f, 0.7f, 0.9f, 1.0f}) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << t);
            // The float time is widened, not written again as a double, so both sides work on
            // exactly the same input and the tolerance only has to cover the curve's own rounding.
            double expected = c.closedForm(t);
            EXPECT_NEAR(c.curve(t), expected, 2e-6);
            EXPECT_EQ(evaluate(t, c.type, nullptr), c.curve(t));
        }
    }
}

TEST(EasingTest, EndValues)
{
    // The curve takes 0.001 off, so it ends at 2^0 - 0.001 = 0.999 and not at 1. Its start is
    // exactly 0.
    EXPECT_FLOAT_EQ(exponentialIn(1.0f), 0.999f);
    EXPECT_EQ(exponentialIn(0.0f), 0.0f);
    EXPECT_EQ(exponentialOut(0.0f), 0.0f);
    EXPECT_EQ(exponentialOut(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(backIn(1.0f), 1.0f);
    // The curve first runs backwards: 0.25 * (2.70158 * 0.5 - 1.70158) is about -0.0877.
    EXPECT_NEAR(backIn(0.5f), -0.0877f, 1e-4f);
    // A value on a break takes the next parabola.
    EXPECT_NEAR(bounceOut(0.363636374f), 1.0f, 1e-6f);
}

TEST(EasingTest, ElasticCurves)
{
    // A period of 0 would mean a division by zero in the wave, so it is among the values that must
    // give finite results.
    for (float period : {0.0f, 0.3f, 0.45f, 1.0f}) {
        SCOPED_TRACE(period);
        for (auto curve : {elasticIn, elasticOut, elasticInOut}) {
            EXPECT_EQ(curve(0.0f, period), 0.0f);
            EXPECT_EQ(curve(1.0f, period), 1.0f);
            EXPECT_TRUE(std::isfinite(curve(0.4f, period)));
        }
    }
    for (float t : {0.1f, 0.3f, 0.5f, 0.7f, 0.9f}) {
        SCOPED_TRACE(t);
        EXPECT_NEAR(elasticIn(t, 0.4f), elastic(t, 0.4, true), 2e-6);
        EXPECT_NEAR(elasticOut(t, 0.4f), elastic(t, 0.4, false), 2e-6);
        EXPECT_NEAR(elasticInOut(t, 0.4f), elasticInOutForm(t, 0.4), 2e-6);
        // A period of 0 selects a default, and the two curves differ in it: 0.45 for in-out, 0.3
        // for in.
        EXPECT_EQ(elasticInOut(t, 0.0f), elasticInOut(t, 0.45f));
        EXPECT_EQ(elasticIn(t, 0.0f), elasticIn(t, 0.3f));
        // Without parameters the elastic types use the period 0.3.
        EXPECT_EQ(evaluate(t, EasingType::ElasticIn, nullptr), elasticIn(t, 0.3f));
        const float period[] = {0.6f};
        EXPECT_EQ(evaluate(t, EasingType::ElasticOut, period), elasticOut(t, 0.6f));
        EXPECT_EQ(evaluate(t, EasingType::ElasticInOut, period), elasticInOut(t, 0.6f));
    }
}

TEST(EasingTest, EvaluateCustomAndOutOfRangeTypes)
{
    // Only the odd entries matter for the result: 0, 0.2, 0.8 and 1 as Bezier control values give
    // (0 + 0.6 + 2.4 + 1) / 8 = 0.5 at the middle.
    const float p[8] = {0, 0, 0, 0.2f, 0, 0.8f, 0, 1};
    EXPECT_FLOAT_EQ(customEase(0.5f, p), 0.5f);
    EXPECT_EQ(evaluate(0.5f, EasingType::CustomEasing, p), customEase(0.5f, p));
    // Without control values the custom type hands the time back unchanged.
    EXPECT_EQ(evaluate(0.3f, EasingType::CustomEasing, nullptr), 0.3f);
    // Numbers that name no type, above or below the range, fall back to sineInOut.
    EXPECT_EQ(evaluate(0.3f, static_cast<EasingType>(31), nullptr), sineInOut(0.3f));
    EXPECT_EQ(evaluate(0.3f, static_cast<EasingType>(-2), nullptr), sineInOut(0.3f));
}

TEST(EasingTest, PowerBezierAndUnclampedInput)
{
    EXPECT_FLOAT_EQ(powerIn(0.5f, 3.0f), 0.125f);
    // The out form takes the root where the in form takes the power: the cube root of 0.125 is
    // 0.5.
    EXPECT_FLOAT_EQ(powerOut(0.125f, 3.0f), 0.5f);
    EXPECT_FLOAT_EQ(powerInOut(0.25f, 2.0f), 0.125f);
    EXPECT_FLOAT_EQ(powerInOut(0.75f, 2.0f), 0.875f);
    EXPECT_FLOAT_EQ(bezier(0, 0.2f, 0.8f, 1, 0.5f), 0.5f);
    EXPECT_EQ(quadraticInOut(0.3f), quadInOut(0.3f));
    // Times outside 0 to 1 are not clamped. The square simply goes on to 4, while the circle needs
    // the root of 1 - 4 and gives NaN.
    EXPECT_EQ(quadIn(2.0f), 4.0f);
    EXPECT_TRUE(std::isnan(circleIn(2.0f)));
}
