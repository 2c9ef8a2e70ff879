/*
 * Checks the easing actions by wrapping a Probe, which records the values passed to its update,
 * and stepping the ease through the fixture's run. The recorded values are compared with curves
 * written out here independently of the engine's own easing functions. Further tests cover
 * reversing, cloning, null arguments and the duration an ease takes from its inner action. The
 * curve table pairs a factory with its expected function, so a new ease is covered by adding one
 * row.
 */
#include "ActionFixture.h"

#include "2d/EaseActions.h"
#include "2d/MoveActions.h"

#include <cmath>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

using namespace kite;

namespace {

using EaseActionTest = kite::action_test::ActionFixture;
using kite::action_test::loggedLines;
using kite::action_test::Probe;

using Wrap = std::function<ActionInterval*(ActionInterval*)>;
using Form = std::function<float(float)>;

// The curves written out from their definitions, in float arithmetic.
constexpr float kPi = 3.1415927f;
// Four parabolas of the same steepness, joined at 1/2.75, 2/2.75 and 2.5/2.75. At t = 0.5 the
// second applies: 7.5625 * 0.04545^2 + 0.75 = 0.765625. At t = 1 the last gives 0.015625 +
// 0.984375 = 1.
float bounce(float t)
{
    if (t < 0.36363637f) {
        return 7.5625f * t * t;
    }
    if (t < 0.72727275f) {
        return 7.5625f * (t - 0.54545456f) * (t - 0.54545456f) + 0.75f;
    }
    if (t < 0.90909094f) {
        return 7.5625f * (t - 0.8181818f) * (t - 0.8181818f) + 0.9375f;
    }
    return 7.5625f * (t - 0.95454544f) * (t - 0.95454544f) + 0.984375f;
}
// Both halves receive the doubled time, so upper sees 1 to 2 and does its own shifting. For
// example 0.25 calls lower(0.5) and 0.75 calls upper(1.5); exactly 0.5 goes to upper(1).
float inOut(float t, const Form& lower, const Form& upper) { return 2 * t < 1 ? lower(2 * t) : upper(2 * t); }

// Hides the concrete ease class behind one signature, so that different classes can sit in the
// same table. The explicit return type converts the created pointer to the common base.
template <typename Ease>
Wrap plain()
{
    return [](ActionInterval* a) -> ActionInterval* { return Ease::create(a); };
}
// The same for eases that take a rate or a period. The parameter is captured by value because the
// factory runs long after this call has returned.
template <typename Ease>
Wrap with(float parameter)
{
    return [parameter](ActionInterval* a) -> ActionInterval* { return Ease::create(a, parameter); };
}

struct CurveCase {
    const char* name;
    Wrap wrap;
    Form form;
};

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<CurveCase>& curveCases()
{
    static const std::vector<CurveCase> cases = {
        {"ExponentialIn", plain<EaseExponentialIn>(),
         [](float t) { return t == 0 ? 0 : std::exp2(10 * (t - 1)) - 0.001f; }},
        {"ExponentialOut", plain<EaseExponentialOut>(), [](float t) { return t == 1 ? 1 : 1 - std::exp2(-10 * t); }},
        {"ExponentialInOut", plain<EaseExponentialInOut>(),
         [](float t) {
             // The ends are passed through because the formula misses them: at 0 it gives 0.5 *
             // 2^-10, about 0.00049, which is far outside the test's tolerance.
             if (t == 0 || t == 1) {
                 return t;
             }
             // At 0.25 this is 0.5 * 2^-5 = 0.015625, and at 0.75 it is 0.5 * (2 - 2^-5) =
             // 0.984375.
             return t < 0.5f ? 0.5f * std::exp2(10 * (2 * t - 1)) : 0.5f * (2 - std::exp2(-10 * (2 * t - 1)));
         }},
        {"SineIn", plain<EaseSineIn>(), [](float t) { return 1 - std::cos(t * 1.5707964f); }},
        {"SineOut", plain<EaseSineOut>(), [](float t) { return std::sin(t * 1.5707964f); }},
        {"SineInOut", plain<EaseSineInOut>(), [](float t) { return -0.5f * (std::cos(kPi * t) - 1); }},
        {"BounceIn", plain<EaseBounceIn>(), [](float t) { return 1 - bounce(1 - t); }},
        {"BounceOut", plain<EaseBounceOut>(), bounce},
        {"BounceInOut", plain<EaseBounceInOut>(),
         [](float t) { return t < 0.5f ? (1 - bounce(1 - 2 * t)) * 0.5f : bounce(2 * t - 1) * 0.5f + 0.5f; }},
        {"BackIn", plain<EaseBackIn>(), [](float t) { return t * t * (2.70158f * t - 1.70158f); }},
        {"BackOut", plain<EaseBackOut>(),
         [](float t) {
             // Here u runs from -1 to 0. At the start the bracket is -2.70158 + 1.70158 = -1,
             // which the final + 1 lifts to 0.
             const float u = t - 1;
             return u * u * (2.70158f * u + 1.70158f) + 1;
         }},
        {"BackInOut", plain<EaseBackInOut>(),
         [](float t) {
             // The halves meet at 0.5: the lower one at u = 1 gives 0.5 * (3.5949094 - 2.5949094),
             // the upper one at v = -1 gives 0.5 * (-1) + 1.
             return inOut(
                 t, [](float u) { return 0.5f * u * u * (3.5949094f * u - 2.5949094f); },
                 [](float u) {
                     const float v = u - 2;
                     return 0.5f * v * v * (3.5949094f * v + 2.5949094f) + 1;
                 });
         }},
        {"QuadraticIn", plain<EaseQuadraticActionIn>(), [](float t) { return t * t; }},
        {"QuadraticOut", plain<EaseQuadraticActionOut>(), [](float t) { return -t * (t - 2); }},
        {"QuadraticInOut", plain<EaseQuadraticActionInOut>(),
         [](float t) {
             // At u = 1 the upper half is -0.5 * (0 - 1) = 0.5, where the lower half ends, and at
             // u = 2 it is -0.5 * (-1 - 1) = 1.
             return inOut(
                 t, [](float u) { return 0.5f * u * u; }, [](float u) { return -0.5f * ((u - 1) * (u - 3) - 1); });
         }},
        {"CubicIn", plain<EaseCubicActionIn>(), [](float t) { return t * t * t; }},
        {"CubicOut", plain<EaseCubicActionOut>(), [](float t) { return std::pow(t - 1, 3.0f) + 1; }},
        {"CubicInOut", plain<EaseCubicActionInOut>(),
         [](float t) {
             return inOut(
                 t, [](float u) { return 0.5f * u * u * u; },
                 [](float u) { return 0.5f * (std::pow(u - 2, 3.0f) + 2); });
         }},
        {"QuarticIn", plain<EaseQuarticActionIn>(), [](float t) { return std::pow(t, 4.0f); }},
        {"QuarticOut", plain<EaseQuarticActionOut>(), [](float t) { return -(std::pow(t - 1, 4.0f) - 1); }},
        {"QuarticInOut", plain<EaseQuarticActionInOut>(),
         [](float t) {
             // An even power loses the sign of u - 2, so the upper half is negated: u = 1 gives
             // -0.5 * (1 - 2) = 0.5 and u = 2 gives 1.
             return inOut(
                 t, [](float u) { return 0.5f * std::pow(u, 4.0f); },
                 [](float u) { return -0.5f * (std::pow(u - 2, 4.0f) - 2); });
         }},
        {"QuinticIn", plain<EaseQuinticActionIn>(), [](float t) { return std::pow(t, 5.0f); }},
        {"QuinticOut", plain<EaseQuinticActionOut>(), [](float t) { return std::pow(t - 1, 5.0f) + 1; }},
        {"QuinticInOut", plain<EaseQuinticActionInOut>(),
         [](float t) {
             return inOut(
                 t, [](float u) { return 0.5f * std::pow(u, 5.0f); },
                 [](float u) { return 0.5f * (std::pow(u - 2, 5.0f) + 2); });
         }},
        {"CircleIn", plain<EaseCircleActionIn>(), [](float t) { return -(std::sqrt(1 - t * t) - 1); }},
        {"CircleOut", plain<EaseCircleActionOut>(), [](float t) { return std::sqrt(1 - (t - 1) * (t - 1)); }},
        {"CircleInOut", plain<EaseCircleActionInOut>(),
         [](float t) {
             return inOut(
                 t, [](float u) { return -0.5f * (std::sqrt(1 - u * u) - 1); },
                 [](float u) { return 0.5f * (std::sqrt(1 - (u - 2) * (u - 2)) + 1); });
         }},
        {"In rate 3", with<EaseIn>(3), [](float t) { return std::pow(t, 3.0f); }},
        {"Out rate 3", with<EaseOut>(3), [](float t) { return std::pow(t, 1 / 3.0f); }},
        {"InOut rate 3", with<EaseInOut>(3),
         [](float t) {
             // With rate 3, t = 0.25 gives 0.5 * 0.5^3 = 0.0625 and t = 0.75 gives the mirrored 1
             // - 0.0625 = 0.9375.
             return inOut(
                 t, [](float u) { return 0.5f * std::pow(u, 3.0f); },
                 [](float u) { return 1 - 0.5f * std::pow(2 - u, 3.0f); });
         }},
        {"ElasticIn 0.3", with<EaseElasticIn>(0.3f),
         [](float t) {
             // The shift of 0.075 is a quarter of the period 0.3, which puts a crest of the sine
             // at t = 1. At t = 0 the bare formula would leave about -0.0005, hence the fixed
             // ends.
             return t == 0 || t == 1 ? t : -std::exp2(10 * (t - 1)) * std::sin(((t - 1) - 0.075f) * 2 * kPi / 0.3f);
         }},
        {"ElasticOut 0.3", with<EaseElasticOut>(0.3f),
         [](float t) {
             // The mirrored case: the formula reaches 0 at the start by itself but would end near
             // 1.0005.
             return t == 0 || t == 1 ? t : std::exp2(-10 * t) * std::sin((t - 0.075f) * 2 * kPi / 0.3f) + 1;
         }},
        {"ElasticInOut 0 (as 0.45)", with<EaseElasticInOut>(0),
         [](float t) {
             if (t == 0 || t == 1) {
                 return t;
             }
             // Time is recentred to -1 to 1 so that the swing grows up to the middle and dies away
             // after it. The shift 0.1125 is again a quarter of the period, 0.45, and u = 0 gives
             // 0.5 * (-1) + 1 = 0.5.
             const float u = 2 * t - 1;
             const float wave = std::sin((u - 0.1125f) * 2 * kPi / 0.45f);
             return u < 0 ? -0.5f * std::exp2(10 * u) * wave : 0.5f * std::exp2(-10 * u) * wave + 1;
         }},
    };
    return cases;
}

TEST_F(EaseActionTest, CurvesMatchTheirClosedFormsAtFivePoints)
{
    for (const CurveCase& c : curveCases()) {
        // A duration of 1 makes the elapsed seconds equal to the curve's t.
        Probe* probe = Probe::create(1);
        ActionInterval* ease = c.wrap(probe);
        ASSERT_NE(ease, nullptr) << c.name;
        EXPECT_EQ(ease->getDuration(), 1) << c.name;
        // The steps add up to 0, 0.25, 0.5, 0.75 and 1, so both ends are sampled as well as the
        // middle.
        run(ease, {0, 0.25f, 0.25f, 0.25f, 0.25f});
        // This must stop the test on a mismatch, since the loop below indexes five entries.
        ASSERT_EQ(probe->seen.size(), 5u) << c.name;
        for (int i = 0; i < 5; ++i) {
            const float t = 0.25f * static_cast<float>(i);
            EXPECT_NEAR(probe->seen[i], c.form(t), 1e-5f) << c.name << " at " << t;
        }
        EXPECT_EQ(probe->starts, 1) << c.name;
        EXPECT_EQ(probe->stops, 1) << c.name << ": stopped with the ease";
        EXPECT_FALSE(probe->isDone()) << c.name << ": driven only through update";
    }
}

TEST_F(EaseActionTest, EndPointsAndShapesTheyAreKnownFor)
{
    // The curve subtracts 0.001 from 2^(10 * (t - 1)), so at t = 1 it stops at 1 - 0.001.
    EXPECT_FLOAT_EQ(easing::exponentialIn(1), 0.999f) << "not 1";
    Probe* probe = Probe::create(1);
    run(EaseExponentialIn::create(probe), {0, 1});
    EXPECT_FLOAT_EQ(probe->seen.back(), 0.999f);
    probe = Probe::create(1);
    run(EaseExponentialInOut::create(probe), {0, 1});
    // Compared exactly, not within a tolerance: these eases must land on 0 and 1 themselves.
    EXPECT_EQ(probe->seen, (std::vector<float>{0, 1}));
    probe = Probe::create(1);
    run(EaseBounceOut::create(probe), {0, 1});
    EXPECT_EQ(probe->seen, (std::vector<float>{0, 1}));

    probe = Probe::create(1);
    run(EaseBackIn::create(probe), {0, 0.42f, 0.58f});
    // At 0.42 the curve is 0.1764 * (2.70158 * 0.42 - 1.70158), about -0.1.
    EXPECT_LT(probe->seen[1], -0.09f) << "dips below 0 early";
    EXPECT_EQ(probe->seen[2], 1);
}

TEST_F(EaseActionTest, ReversesTakeTheirPairedClassAndParameters)
{
    struct Case {
        Wrap wrap;
        const std::type_info& reversed;
    };
    // The rows cover three kinds of reverse: quadratic and circle eases keep their own class,
    // sine, exponential, back and elastic eases swap In and Out, and the InOut eases map to
    // themselves.
    const Case cases[] = {
        {plain<EaseQuadraticActionIn>(), typeid(EaseQuadraticActionIn)},
        {plain<EaseCircleActionOut>(), typeid(EaseCircleActionOut)},
        {plain<EaseSineIn>(), typeid(EaseSineOut)},
        {plain<EaseExponentialOut>(), typeid(EaseExponentialIn)},
        {plain<EaseBounceInOut>(), typeid(EaseBounceInOut)},
        {plain<EaseBackOut>(), typeid(EaseBackIn)},
        {with<EaseElasticIn>(0.4f), typeid(EaseElasticOut)},
        {with<EaseInOut>(2), typeid(EaseInOut)},
    };
    for (const Case& c : cases) {
        auto* ease = static_cast<ActionEase*>(c.wrap(MoveBy::create(1, Vec2(10, 0))));
        Action* reversed = ease->reverse();
        ASSERT_NE(reversed, nullptr);
        // Dereferencing gives typeid the dynamic class, not the declared base; the pointer must be
        // non-null by then, or typeid would throw.
        EXPECT_EQ(typeid(*reversed), c.reversed) << typeid(*ease).name();
        auto* inner = dynamic_cast<MoveBy*>(static_cast<ActionEase*>(reversed)->getInnerAction());
        ASSERT_NE(inner, nullptr);
        EXPECT_NE(inner, ease->getInnerAction()) << "over the inner action's reverse";
        Action* copy = ease->clone();
        EXPECT_EQ(typeid(*copy), typeid(*ease));
    }
    // A rate is reversed to its reciprocal, so 2 becomes 1 / 2, whereas the elastic period below
    // is carried over unchanged.
    EXPECT_FLOAT_EQ(static_cast<EaseRateAction*>(EaseIn::create(MoveBy::create(1, Vec2()), 2)->reverse())->getRate(),
                    0.5f);
    EXPECT_FLOAT_EQ(
        static_cast<EaseElastic*>(EaseElasticOut::create(MoveBy::create(1, Vec2()), 0.4f)->reverse())->getPeriod(),
        0.4f);
    EXPECT_EQ(EaseSineIn::create(MoveTo::create(1, Vec2()))->reverse(), nullptr) << "the inner has none";
    // The plain rate base offers no clone, unlike the concrete eases in the table above.
    EXPECT_EQ(EaseRateAction::create(MoveBy::create(1, Vec2()), 2)->clone(), nullptr);
}

TEST_F(EaseActionTest, BezierEaseReversesItsControlValues)
{
    auto* ease = EaseBezierAction::create(Probe::create(1));
    ease->setBezierControlPoints(0, 0.2f, 0.9f, 1);
    auto* reversed = ease->reverse();
    auto* copy = ease->clone();
    // The cast relies on a Probe's reverse being a Probe too.
    Probe* probe = static_cast<Probe*>(reversed->getInnerAction());
    run(reversed, {0, 0.25f});
    // (1, 0.9, 0.2, 0) at 0.25.
    EXPECT_NEAR(probe->seen[1], 0.421875f + 3 * 0.5625f * 0.25f * 0.9f + 3 * 0.0625f * 0.75f * 0.2f, 1e-6f);
    probe = static_cast<Probe*>(copy->getInnerAction());
    run(copy, {0, 0.5f});
    // The clone keeps 0, 0.2, 0.9, 1. At 0.5 the weights are 0.125, 0.375, 0.375, 0.125, so the
    // sum is 0.075 + 0.3375 + 0.125 = 0.5375.
    EXPECT_NEAR(probe->seen[1], 0.375f * 0.2f + 0.375f * 0.9f + 0.125f, 1e-6f);
}

TEST_F(EaseActionTest, RefusalsAndAFixedDuration)
{
    // A null inner action makes create return null quietly: the log is still empty after all four
    // calls.
    EXPECT_EQ(EaseSineIn::create(nullptr), nullptr);
    EXPECT_EQ(EaseIn::create(nullptr, 2), nullptr);
    EXPECT_EQ(EaseElasticInOut::create(nullptr, 0.3f), nullptr);
    EXPECT_EQ(EaseBezierAction::create(nullptr), nullptr);
    EXPECT_TRUE(loggedLines().empty());

    auto* inner = MoveBy::create(2, Vec2());
    auto* ease = EaseSineOut::create(inner);
    // The ease took its duration of 2 when it was created, so changing the inner action afterwards
    // does not reach it.
    inner->setDuration(5);
    EXPECT_EQ(ease->getDuration(), 2);

    // A null target is refused with a logged error, and the ease is left without a target.
    ease->startWithTarget(nullptr);
    EXPECT_EQ(loggedLines(),
              (std::vector<std::string>{"ActionEase::startWithTarget error: target or _inner is nullptr!"}));
    EXPECT_EQ(ease->getTarget(), nullptr);
}

} // namespace
