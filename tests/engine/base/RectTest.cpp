/*
 * Checks rectangle containment, overlap, merging and equality, and the 2D affine transforms.
 * Rectangles count their borders as inside, and the near misses next to each touching case pin
 * that down. The transform tests mainly establish order: scale, rotate and translate act on a
 * point before the existing transform does, while concat applies its first argument first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "base/AffineTransform.h"
#include "base/Rect.h"

using namespace kite;

namespace {

void expectNear(const AffineTransform& t, const AffineTransform& u, float tol)
{
    EXPECT_NEAR(t.a, u.a, tol);
    EXPECT_NEAR(t.b, u.b, tol);
    EXPECT_NEAR(t.c, u.c, tol);
    EXPECT_NEAR(t.d, u.d, tol);
    EXPECT_NEAR(t.tx, u.tx, tol);
    EXPECT_NEAR(t.ty, u.ty, tol);
}

} // namespace

TEST(RectTest, EdgesAndCornersBelong)
{
    Rect r(0, 0, 10, 5);
    // All four sides are inclusive, the maximum edges as well as the minimum ones.
    for (Vec2 p : {Vec2(0, 0), Vec2(10, 5), Vec2(10, 0), Vec2(5, 5), Vec2(0, 2.5f)}) {
        EXPECT_TRUE(r.containsPoint(p)) << p.x << "," << p.y;
    }
    EXPECT_FALSE(r.containsPoint(Vec2(10.001f, 1)));
    EXPECT_TRUE(r.intersectsRect(Rect(10, 0, 3, 3))); // shared edge
    EXPECT_TRUE(r.intersectsRect(Rect(10, 5, 1, 1))); // shared corner
    EXPECT_FALSE(r.intersectsRect(Rect(10.5f, 0, 1, 1)));
    EXPECT_FLOAT_EQ(r.getMidX(), 5.0f);
    EXPECT_FLOAT_EQ(r.getMaxY(), 5.0f);
}

TEST(RectTest, IntersectsCircle)
{
    Rect r(0, 0, 10, 10);
    EXPECT_TRUE(r.intersectsCircle(Vec2(5, 5), 1));  // centre inside
    // The circle's leftmost point is 12 - 2 = 10, exactly on the edge, and touching counts.
    EXPECT_TRUE(r.intersectsCircle(Vec2(12, 5), 2)); // touches the right edge
    EXPECT_FALSE(r.intersectsCircle(Vec2(13, 5), 2));
    // Near a corner the distance to the corner decides.
    EXPECT_TRUE(r.intersectsCircle(Vec2(11, 11), 1.5f));
    // The corner is 1.2 * 1.414, about 1.70, away, beyond the radius of 1.5, although the circle's
    // bounding box overlaps the rectangle. At (11, 11) it is about 1.41 away.
    EXPECT_FALSE(r.intersectsCircle(Vec2(11.2f, 11.2f), 1.5f));
}

TEST(RectTest, MergeAndUnion)
{
    Rect m(0, 0, 10, 10);
    m.merge(Rect(5, 5, 10, 10));
    EXPECT_EQ(m, Rect(0, 0, 15, 15));

    // Union normalises negative sizes; merge does not.
    EXPECT_EQ(Rect(10, 10, -10, -10).unionWithRect(Rect(0, 0, 1, 1)), Rect(0, 0, 10, 10));
    // The second rectangle covers x from 3 to 5 and y from -3 to 5. Together with the unit square
    // that gives x from 0 to 5 and y from -3 to 5.
    EXPECT_EQ(Rect(0, 0, 1, 1).unionWithRect(Rect(5, 5, -2, -8)), Rect(0, -3, 5, 8));
    Rect neg(10, 10, -10, -10);
    // The origin is 10 and the far edge 10 - 10 = 0 on each axis. merge takes the smaller origin,
    // 0, and the larger far edge, 1, so the area neg spans is not included.
    neg.merge(Rect(0, 0, 1, 1));
    EXPECT_EQ(neg, Rect(0, 0, 1, 1));
}

TEST(RectTest, EqualsUsesEpsilon)
{
    // The differences lie on either side of the float epsilon, about 1.19e-7. They are applied to
    // zero fields because added to a value such as 3 they could vanish in rounding.
    EXPECT_TRUE(Rect(1, 2, 3, 0).equals(Rect(1, 2, 3, 1e-7f)));
    EXPECT_FALSE(Rect(1, 2, 3, 0).equals(Rect(1, 2, 3, 2e-7f)));
    EXPECT_FALSE(Rect(0, 0, 3, 4).equals(Rect(2e-7f, 0, 3, 4)));
}

TEST(AffineTransformTest, PointSizeAndRect)
{
    AffineTransform t = affineTransformMake(2, 0, 0, 3, 10, 20);
    EXPECT_EQ(pointApplyAffineTransform(Vec2(1, 1), t), Vec2(12, 23));
    // A size is scaled but not translated.
    EXPECT_EQ(sizeApplyAffineTransform(Size(1, 1), t), Size(2, 3));

    AffineTransform rot = affineTransformRotate(AffineTransform::IDENTITY, std::numbers::pi_v<float> / 2);
    // The result is the bounding box of the turned corners: (2, 0) goes to (0, 2) and (0, 1) to
    // (-1, 0), giving origin (-1, 0) and size 1 by 2.
    Rect r = rectApplyAffineTransform(Rect(0, 0, 2, 1), rot);
    EXPECT_NEAR(r.origin.x, -1, 1e-6f);
    EXPECT_NEAR(r.origin.y, 0, 1e-6f);
    EXPECT_NEAR(r.size.width, 1, 1e-6f);
    EXPECT_NEAR(r.size.height, 2, 1e-6f);
}

TEST(AffineTransformTest, OperationsActBeforeTheTransform)
{
    AffineTransform scale = affineTransformScale(AffineTransform::IDENTITY, 2, 2);
    // Translating a scale transform moves by the scaled offset.
    AffineTransform t = affineTransformTranslate(scale, 1, 0);
    EXPECT_EQ(pointApplyAffineTransform(Vec2::ZERO, t), Vec2(2, 0));

    // Counter-clockwise with y up.
    AffineTransform rot = affineTransformRotate(AffineTransform::IDENTITY, std::numbers::pi_v<float> / 2);
    Vec2 p = pointApplyAffineTransform(Vec2(1, 0), rot);
    EXPECT_NEAR(p.x, 0, 1e-6f);
    EXPECT_NEAR(p.y, 1, 1e-6f);

    // concat(t1, t2) applies t1 first.
    AffineTransform move = affineTransformMake(1, 0, 0, 1, 5, 0);
    // (1, 0) moves to (6, 0) and is then doubled to 12; scaling first would give 7.
    EXPECT_EQ(pointApplyAffineTransform(Vec2(1, 0), affineTransformConcat(move, scale)), Vec2(12, 0));
}

TEST(AffineTransformTest, InvertRoundTripsAndSingularGivesNonFinite)
{
    // The determinant is 1.5 * 2 + 0.5 * 0.25 = 3.125, so the inverse exists and must cancel t
    // from either side.
    AffineTransform t = affineTransformMake(1.5f, 0.5f, -0.25f, 2.0f, 7, -3);
    AffineTransform inv = affineTransformInvert(t);
    expectNear(affineTransformConcat(t, inv), AffineTransform::IDENTITY, 1e-6f);
    expectNear(affineTransformConcat(inv, t), AffineTransform::IDENTITY, 1e-6f);
    EXPECT_TRUE(affineTransformEqualToTransform(affineTransformMakeIdentity(), AffineTransform::IDENTITY));

    // The determinant 1 * 4 - 2 * 2 is 0, and dividing by it makes the result non-finite.
    AffineTransform singular = affineTransformInvert(affineTransformMake(1, 2, 2, 4, 0, 0));
    EXPECT_FALSE(std::isfinite(singular.a));
}
