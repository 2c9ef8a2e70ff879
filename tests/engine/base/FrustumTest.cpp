/*
 * Checks planes, view frustums and boxes with numbers that can be worked out by hand. A frustum is
 * built from a combined projection and view matrix, and a box counts as outside when it lies
 * wholly in front of one of the planes, whose normals point outwards. Most frustum tests share one
 * orthographic volume, and axis-aligned boxes are also tried as oriented ones, which must give the
 * same answer.
 */
#include <gtest/gtest.h>

#include "base/Frustum.h"

using namespace kite;

namespace {

// The side planes lie at x and y of -1 and 1 and the far plane at z = -10, as the camera looks
// along negative z. The identity stands in for the view matrix.
Frustum orthographicFrustum()
{
    Mat4 projection;
    Mat4::createOrthographicOffCenter(-1, 1, -1, 1, 1, 10, &projection);
    Frustum f;
    f.initFrustum(projection * Mat4::IDENTITY);
    return f;
}

} // namespace

TEST(PlaneTest, ConstructionAndSides)
{
    // The normal has length 2, so normal and distance are both divided by it: (0, 0, 1) and 4 / 2
    // = 2.
    Plane scaled(Vec3(0, 0, 2), 4.0f);
    EXPECT_EQ(scaled.getNormal(), Vec3(0, 0, 1));
    EXPECT_EQ(scaled.getDist(), 2.0f);
    EXPECT_EQ(scaled.getSide(Vec3(5, 5, 2)), PlaneSide::NONE);
    EXPECT_EQ(scaled.getSide(Vec3(0, 0, 3)), PlaneSide::FRONT);
    EXPECT_EQ(scaled.getSide(Vec3(0, 0, 1)), PlaneSide::BEHIND);
    // The distance is signed: -1 - 2 = -3, negative behind the plane.
    EXPECT_FLOAT_EQ(scaled.dist2Plane(Vec3(0, 0, -1)), -3.0f);

    // The order of the points sets the direction of the normal; swapping two of them would turn it
    // to face negative z.
    Plane fromPoints(Vec3(0, 0, 1), Vec3(1, 0, 1), Vec3(1, 1, 1));
    EXPECT_EQ(fromPoints.getNormal(), Vec3(0, 0, 1));
    EXPECT_EQ(fromPoints.getDist(), 1.0f);

    // The distance comes from the point along the unit normal, here its y of 2; the 7s do not
    // count.
    Plane throughPoint(Vec3(0, 3, 0), Vec3(7, 2, 7));
    EXPECT_EQ(throughPoint.getNormal(), Vec3(0, 1, 0));
    EXPECT_EQ(throughPoint.getDist(), 2.0f);

    Plane defaults;
    EXPECT_EQ(defaults.getNormal(), Vec3(0, 0, 1));
    EXPECT_EQ(defaults.getDist(), 0.0f);
}

TEST(PlaneTest, DegenerateNormals)
{
    // Collinear points: zero normal, every point in the plane.
    Plane collinear(Vec3(0, 0, 0), Vec3(1, 1, 1), Vec3(2, 2, 2));
    EXPECT_EQ(collinear.getNormal(), Vec3::ZERO);
    EXPECT_EQ(collinear.getSide(Vec3(3, -4, 5)), PlaneSide::NONE);
    // A zero normal with a distance stays finite instead of turning into NaN.
    Plane zero(Vec3::ZERO, 3.0f);
    EXPECT_EQ(zero.getNormal(), Vec3::ZERO);
    EXPECT_EQ(zero.getDist(), 3.0f);
}

// With no planes set yet nothing can be ruled out, so even far-off boxes are reported as not
// outside.
TEST(FrustumTest, UninitialisedReportsNothingOutside)
{
    Frustum f;
    EXPECT_FALSE(f.isInitialized());
    EXPECT_FALSE(f.isOutOfFrustum(AABB(Vec3(100, 100, 100), Vec3(200, 200, 200))));
    EXPECT_FALSE(f.isOutOfFrustum(OBB(AABB(Vec3(100, 100, 100), Vec3(200, 200, 200)))));
}

// With outward normals the left plane is (-1, 0, 0) at 1: a point is outside when -x > 1. For the
// far plane it is outside when -z > 10.
TEST(FrustumTest, OrthographicPlanes)
{
    Frustum f = orthographicFrustum();
    const Vec3 normals[6] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -1}};
    const float dists[6] = {1, 1, 1, 1, 8, 10};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(f.getPlane(i).getNormal().distance(normals[i]), 0.0f, 1e-6f);
        EXPECT_NEAR(f.getPlane(i).getDist(), dists[i], 1e-5f);
    }
}

TEST(FrustumTest, BoxesInsideOutsideAndStraddling)
{
    Frustum f = orthographicFrustum();
    struct Case {
        const char* name;
        AABB box;
        bool out;
    };
    // For the far plane take the largest z of the box: -15 gives 15 > 10, so the box is out, while
    // -5 gives 5, so part of it is still inside.
    const Case cases[] = {
        {"inside", AABB(Vec3(-0.5f, -0.5f, -5), Vec3(0.5f, 0.5f, -4)), false},
        {"beyond the right plane", AABB(Vec3(2, 2, -5), Vec3(3, 3, -4)), true},
        {"straddling x = 1", AABB(Vec3(0.5f, 0, -5), Vec3(1.5f, 0.5f, -4)), false},
        {"below the bottom plane", AABB(Vec3(0, -3, -5), Vec3(0.5f, -2, -4)), true},
        {"behind the far plane", AABB(Vec3(-0.5f, -0.5f, -20), Vec3(0.5f, 0.5f, -15)), true},
        {"straddling the far plane", AABB(Vec3(-0.5f, -0.5f, -20), Vec3(0.5f, 0.5f, -5)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(f.isOutOfFrustum(c.box), c.out);
        EXPECT_EQ(f.isOutOfFrustum(OBB(c.box)), c.out);
    }

    // Without clip-Z only the four side planes count.
    f.setClipZ(false);
    // The box that was out beyond the far plane above now passes, while the one past the right
    // side stays out.
    EXPECT_FALSE(f.isOutOfFrustum(AABB(Vec3(-0.5f, -0.5f, -20), Vec3(0.5f, 0.5f, -15))));
    EXPECT_TRUE(f.isOutOfFrustum(AABB(Vec3(2, 2, -5), Vec3(3, 3, -4))));
}

TEST(FrustumTest, RotatedBoxUsesItsAxes)
{
    Frustum f = orthographicFrustum();
    // A box centred at x = 1.6 with half-extent 0.5 along x lies outside; the
    // same box turned 45 degrees about z reaches back across x = 1.
    OBB box(AABB(Vec3(1.1f, -0.5f, -5), Vec3(2.1f, 0.5f, -4)));
    EXPECT_TRUE(f.isOutOfFrustum(box));
    // This is the sine and cosine of 45 degrees, so the new axes keep unit length. The turned box
    // reaches 0.5 * (h + h), about 0.707, to the left of its centre: 1.6 - 0.707 is about 0.893,
    // which is inside x = 1.
    const float h = 0.70710678f;
    box.xAxis = Vec3(h, h, 0);
    box.yAxis = Vec3(-h, h, 0);
    EXPECT_FALSE(f.isOutOfFrustum(box));
}

// The camera stands at z = 10, and at a distance of 10 the view is 10 * tan(30°), about 5.8, to
// each side. The box from x = 20 is well past that, and the one ending at z = -150 is at least 160
// away, beyond the far distance of 100.
TEST(FrustumTest, PerspectiveCamera)
{
    Mat4 projection, view;
    Mat4::createPerspective(60.0f, 1.0f, 1.0f, 100.0f, &projection);
    Mat4::createLookAt(Vec3(0, 0, 10), Vec3::ZERO, Vec3::UNIT_Y, &view);
    Frustum f;
    f.initFrustum(projection * view);
    EXPECT_FALSE(f.isOutOfFrustum(AABB(Vec3(-1, -1, -1), Vec3(1, 1, 1))));
    EXPECT_TRUE(f.isOutOfFrustum(AABB(Vec3(20, -1, -1), Vec3(22, 1, 1))));
    EXPECT_TRUE(f.isOutOfFrustum(AABB(Vec3(-1, -1, -200), Vec3(1, 1, -150))));
}

TEST(AABBTest, MergeAndTransform)
{
    AABB empty;
    EXPECT_TRUE(empty.isEmpty());
    // An empty box must add no bounds of its own, so the result is exactly the other box. Its
    // maximum corner counts as contained.
    empty.merge(AABB(Vec3(1, 2, 3), Vec3(4, 5, 6)));
    EXPECT_EQ(empty.min, Vec3(1, 2, 3));
    EXPECT_EQ(empty.max, Vec3(4, 5, 6));
    EXPECT_TRUE(empty.containPoint(Vec3(4, 5, 6)));

    AABB box(Vec3(0, 0, 0), Vec3(2, 1, 1));
    Mat4 m;
    Mat4::createTranslation(10, 0, 0, &m);
    m.scale(1, 3, 1);
    // The y extent of 1 is scaled to 3 and the x range 0 to 2 moves to 10 to 12.
    box.transform(m);
    EXPECT_EQ(box.min, Vec3(10, 0, 0));
    EXPECT_EQ(box.max, Vec3(12, 3, 1));
}
