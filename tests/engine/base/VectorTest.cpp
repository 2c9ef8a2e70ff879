/*
 * Pins the numeric edge cases of Vec2, Vec3, Vec4 and Size, along with the engine's version text.
 * Most tests feed small hand-checkable vectors and look at degenerate input, tolerance bounds and
 * output that aliases an input. The line tests run one table through four predicates, so that each
 * geometric case shows how their answers relate.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <numbers>

#include "base/Size.h"
#include "base/Vec2.h"
#include "base/Vec3.h"
#include "base/Vec4.h"
#include "base/Version.h"

using namespace kite;

namespace {

// Compares representations, because EXPECT_FLOAT_EQ would accept results a few units in the last
// place apart.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; }

} // namespace

TEST(VersionTest, IsFixedText) { EXPECT_STREQ(engineVersion(), "kite-1.0"); }

TEST(Vec2Test, NormalizeKeepsZeroTinyAndUnitVectors)
{
    Vec2 zero;
    zero.normalize();
    EXPECT_EQ(zero, Vec2::ZERO);

    // The square of 1e-38 underflows to 0 in float, so there is no usable length to divide by and
    // the vector must stay as it is.
    Vec2 tiny(1e-38f, 0.0f);
    tiny.normalize();
    EXPECT_EQ(tiny, Vec2(1e-38f, 0.0f));

    // Squared length exactly 1: the bits must not move through a 1/length.
    Vec2 unit(0.6f, 0.8f);
    // A precondition of the check below: if the squares did not sum to exactly 1 in float,
    // normalizing could rightly change the bits.
    ASSERT_EQ(unit.x * unit.x + unit.y * unit.y, 1.0f);
    Vec2 n = unit.getNormalized();
    EXPECT_TRUE(sameBits(n.x, 0.6f) && sameBits(n.y, 0.8f));

    Vec2 v(3.0f, 4.0f);
    v.normalize();
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, 0.8f);
}

TEST(Vec2Test, EqualityIsStrictAndFuzzyIncludesBounds)
{
    Vec2 a(1.0f, 0.0f);
    // A difference of exactly FLT_EPSILON already counts as unequal here, while fuzzyEquals below
    // accepts a difference equal to its variance.
    EXPECT_FALSE(a.equals(Vec2(1.0f, FLT_EPSILON)));
    EXPECT_TRUE(a.equals(Vec2(1.0f, FLT_EPSILON / 2)));
    EXPECT_TRUE(a.fuzzyEquals(Vec2(1.0f, 0.0f), 0.0f));
    EXPECT_FALSE(a.fuzzyEquals(Vec2(1.0f, 1e-30f), 0.0f));
    EXPECT_TRUE(a.fuzzyEquals(Vec2(1.5f, -0.5f), 0.5f));
}

TEST(Vec2Test, Angles)
{
    // Two zero vectors give pi/2, since the tiny 1e-37 is set against a dot product of 0.
    EXPECT_FLOAT_EQ(Vec2::angle(Vec2::ZERO, Vec2::ZERO), std::atan2(1e-37f, 0.0f));
    // The static angle is unsigned: this clockwise quarter turn gives +pi/2, whereas the member
    // getAngle below returns a negative angle for the same turn.
    EXPECT_FLOAT_EQ(Vec2::angle(Vec2(1, 0), Vec2(0, -1)), std::numbers::pi_v<float> / 2);
    EXPECT_EQ(Vec2(1, 1).getAngle(Vec2::ZERO), 0.0f);
    EXPECT_FLOAT_EQ(Vec2(1, 0).getAngle(Vec2(0, -2)), -std::numbers::pi_v<float> / 2);
    EXPECT_EQ(Vec2(2, 2).getAngle(Vec2(1, 1)), 0.0f);
}

TEST(Vec2Test, RotateAboutPivot)
{
    Vec2 p(2.0f, 1.0f);
    // Relative to the pivot the point is (1, 0); a quarter turn makes it (0, 1), and adding the
    // pivot back gives (1, 2).
    Vec2 r = p.rotateByAngle(Vec2(1.0f, 1.0f), std::numbers::pi_v<float> / 2);
    EXPECT_NEAR(r.x, 1.0f, 1e-6f);
    EXPECT_NEAR(r.y, 2.0f, 1e-6f);
    EXPECT_EQ(p, Vec2(2.0f, 1.0f));
    p.rotate(Vec2(1.0f, 1.0f), std::numbers::pi_v<float> / 2);
    EXPECT_EQ(p, r);
}

TEST(Vec2Test, ClampWithInvertedRangeGivesMax)
{
    Vec2 v(5.0f, -5.0f);
    v.clamp(Vec2(0, 0), Vec2(1, 1));
    EXPECT_EQ(v, Vec2(1, 0));
    Vec2 out;
    // With min 2 above max 1 the upper bound wins, so 0.5 ends as 1.
    Vec2::clamp(Vec2(0.5f, 0.5f), Vec2(2, 2), Vec2(1, 1), &out);
    EXPECT_EQ(out, Vec2(1, 1));
}

TEST(Vec2Test, LineTests)
{
    struct Case {
        const char* name;
        Vec2 A, B, C, D;
        bool intersect, parallel, overlap, segment;
    };
    // Overlap is judged for infinite lines, so the collinear row is true although its segments lie
    // apart. A line given by two equal points fails all four tests, even where that point lies on
    // the other line.
    const Case cases[] = {
        {"crossing", {0, 0}, {2, 2}, {0, 2}, {2, 0}, true, false, false, true},
        {"parallel distinct", {0, 0}, {1, 0}, {0, 1}, {1, 1}, false, true, false, false},
        {"collinear", {0, 0}, {1, 0}, {2, 0}, {3, 0}, false, false, true, false},
        {"touching at an end", {0, 0}, {1, 0}, {1, 0}, {1, 5}, true, false, false, true},
        {"lines cross, segments miss", {0, 0}, {1, 0}, {5, -1}, {5, 1}, true, false, false, false},
        {"A equals B", {1, 1}, {1, 1}, {0, 0}, {2, 2}, false, false, false, false},
        {"C equals D", {0, 0}, {2, 2}, {1, 1}, {1, 1}, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Vec2::isLineIntersect(c.A, c.B, c.C, c.D), c.intersect);
        EXPECT_EQ(Vec2::isLineParallel(c.A, c.B, c.C, c.D), c.parallel);
        EXPECT_EQ(Vec2::isLineOverlap(c.A, c.B, c.C, c.D), c.overlap);
        EXPECT_EQ(Vec2::isSegmentIntersect(c.A, c.B, c.C, c.D), c.segment);
        if (!c.intersect) {
            // ZERO stands for "no intersection", so callers cannot tell it from lines that really
            // cross at the origin.
            EXPECT_EQ(Vec2::getIntersectPoint(c.A, c.B, c.C, c.D), Vec2::ZERO);
        }
    }

    float s = -1.0f, t = -1.0f;
    ASSERT_TRUE(Vec2::isLineIntersect({0, 0}, {1, 0}, {5, -1}, {5, 1}, &s, &t));
    // s runs along the first line and t along the second. The crossing at (5, 0) is five lengths
    // along the first, outside 0 to 1, which is why the segments miss.
    EXPECT_FLOAT_EQ(s, 5.0f);
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_EQ(Vec2::getIntersectPoint({0, 0}, {2, 2}, {0, 2}, {2, 0}), Vec2(1, 1));

    // Degenerate input writes no output.
    s = t = 7.0f;
    EXPECT_FALSE(Vec2::isLineIntersect({1, 1}, {1, 1}, {0, 0}, {2, 2}, &s, &t));
    EXPECT_EQ(s, 7.0f);
    EXPECT_EQ(t, 7.0f);
}

TEST(Vec2Test, SegmentOverlap)
{
    Vec2 s, e;
    ASSERT_TRUE(Vec2::isSegmentOverlap({0, 0}, {4, 4}, {2, 2}, {6, 6}, &s, &e));
    EXPECT_EQ(s, Vec2(2, 2));
    EXPECT_EQ(e, Vec2(4, 4));
    // The second inside the first.
    ASSERT_TRUE(Vec2::isSegmentOverlap({0, 0}, {10, 0}, {3, 0}, {4, 0}, &s, &e));
    EXPECT_EQ(s, Vec2(3, 0));
    EXPECT_EQ(e, Vec2(4, 0));
    // Collinear segments with a gap between them share nothing, unlike the infinite lines they lie
    // on.
    EXPECT_FALSE(Vec2::isSegmentOverlap({0, 0}, {1, 0}, {2, 0}, {3, 0}, &s, &e));
    EXPECT_FALSE(Vec2::isSegmentOverlap({0, 0}, {1, 0}, {0, 1}, {1, 1}, &s, &e));
}

TEST(SizeTest, ArithmeticAndEquality)
{
    Size s(Vec2(2.0f, 3.0f));
    EXPECT_EQ(s, Size(2, 3));
    s = Vec2(4.0f, 6.0f);
    EXPECT_EQ(s / 2.0f, Size(2, 3));
    EXPECT_EQ((s + Size(1, 1)) * 2.0f, Size(10, 14));
    Size inf = s / 0.0f;
    EXPECT_TRUE(std::isinf(inf.width) && std::isinf(inf.height));
    // Floats near 6 are spaced wider than FLT_EPSILON, so this sum rounds back to 6. Near 4 the
    // spacing is 4 * FLT_EPSILON, which makes the next line's width the closest distinct float.
    EXPECT_TRUE(s.equals(Size(4.0f, 6.0f + FLT_EPSILON)));
    EXPECT_FALSE(s.equals(Size(4.0f + 4 * FLT_EPSILON, 6.0f)));
}

TEST(Vec3Test, CrossMayWriteIntoAnInput)
{
    Vec3 a(1, 0, 0);
    // The output is also the first operand, so all components must be computed before one is
    // stored.
    Vec3::cross(a, Vec3(0, 1, 0), &a);
    EXPECT_EQ(a, Vec3(0, 0, 1));
    Vec3 b(0, 1, 0);
    Vec3::cross(Vec3(0, 0, 1), b, &b);
    EXPECT_EQ(b, Vec3(-1, 0, 0));
    Vec3 c(0, 0, 1);
    c.cross(Vec3(1, 0, 0));
    EXPECT_EQ(c, Vec3(0, 1, 0));
}

TEST(Vec3Test, FromColorAngleSmooth)
{
    EXPECT_EQ(Vec3::fromColor(0x00FF00), Vec3(0, 1, 0));
    EXPECT_FLOAT_EQ(Vec3::angle(Vec3::UNIT_X, Vec3::UNIT_Y), std::numbers::pi_v<float> / 2);
    EXPECT_FLOAT_EQ(Vec3::angle(Vec3::UNIT_X, -Vec3::UNIT_X), std::numbers::pi_v<float>);
    // The two-point constructor gives the second point minus the first.
    EXPECT_EQ(Vec3(Vec3(1, 2, 3), Vec3(4, 6, 8)), Vec3(3, 4, 5));

    Vec3 v(0, 0, 0);
    // A zero or negative elapsed time must leave the vector alone.
    v.smooth(Vec3(10, 10, 10), 0.0f, 1.0f);
    v.smooth(Vec3(10, 10, 10), -1.0f, 1.0f);
    EXPECT_EQ(v, Vec3::ZERO);
    // The step is elapsed / (elapsed + response) = 1 / 2 of the way; a response of 0 below makes
    // it the whole way.
    v.smooth(Vec3(10, 10, 10), 1.0f, 1.0f);
    EXPECT_EQ(v, Vec3(5, 5, 5));
    v.smooth(Vec3(10, 20, 30), 0.5f, 0.0f);
    EXPECT_EQ(v, Vec3(10, 20, 30));

    Vec3 tiny(1e-38f, 0, 0);
    tiny.normalize();
    EXPECT_EQ(tiny, Vec3(1e-38f, 0, 0));
}

TEST(Vec4Test, AlignmentColourAndAngle)
{
    static_assert(alignof(Vec4) == 16 && sizeof(Vec4) == 16);
    // Colours are packed as RGBA from the high byte down, so the last byte, 0x80, gives an alpha
    // of 128 / 255.
    Vec4 c = Vec4::fromColor(0xFF000080u);
    EXPECT_EQ(c, Vec4(1, 0, 0, 128.0f / 255.0f));
    EXPECT_TRUE(Vec4::ZERO.isZero());
    EXPECT_TRUE(Vec4::ONE.isOne());
    EXPECT_FALSE(Vec4(1, 1, 1, 0.999f).isOne());
    EXPECT_FLOAT_EQ(Vec4::angle(Vec4::UNIT_X, Vec4::UNIT_Y), std::numbers::pi_v<float> / 2);
    EXPECT_FLOAT_EQ(Vec4::angle(Vec4::UNIT_W, Vec4::UNIT_W), std::atan2(1e-37f, 1.0f));

    Vec4 v(0, 3, 0, 4);
    EXPECT_FLOAT_EQ(v.length(), 5.0f);
    v.normalize();
    EXPECT_FLOAT_EQ(v.w, 0.8f);
    Vec4 clamped;
    Vec4::clamp(Vec4(-1, 2, 0.5f, 9), Vec4::ZERO, Vec4::ONE, &clamped);
    EXPECT_EQ(clamped, Vec4(0, 1, 0.5f, 1));
}
