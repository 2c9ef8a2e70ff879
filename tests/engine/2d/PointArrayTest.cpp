/*
 * Checks the point list behind spline movement, together with the blend function that works out a
 * position between two control points. The list tests cover indexes outside the range, edits that
 * use an element of the list as their argument, and copies that must not follow later edits. Each
 * of them opens a local AutoreleasePool, which must outlive the use of the arrays created under
 * it.
 */
#include "2d/PointArray.h"

#include "base/AutoreleasePool.h"

#include <gtest/gtest.h>

namespace kite {
namespace {

// Returns a copy, so the compared value is a snapshot of the list.
std::vector<Vec2> pointsOf(const PointArray* array) { return array->getControlPoints(); }

TEST(PointArrayTest, IndexesClampIntoTheArrayAndAnEmptyArrayGivesTheOrigin)
{
    AutoreleasePool pool;
    PointArray* points = PointArray::create(4);
    EXPECT_EQ(points->getControlPointAtIndex(0), Vec2(0, 0)) << "empty";
    for (float x : {0.0f, 1.0f, 2.0f, 3.0f}) {
        points->addControlPoint({x, 10 * x});
    }
    // -3 is raised to index 0 and 9 is lowered to the last index, 3.
    EXPECT_EQ(points->getControlPointAtIndex(-3), Vec2(0, 0));
    EXPECT_EQ(points->getControlPointAtIndex(2), Vec2(2, 20));
    EXPECT_EQ(points->getControlPointAtIndex(9), Vec2(3, 30));
}

TEST(PointArrayTest, EditsReversesAndClonesKeepTheOriginalApart)
{
    AutoreleasePool pool;
    PointArray* points = PointArray::create(0);
    points->setControlPoints({{0, 0}, {1, 1}, {2, 2}});
    // An element of the array itself as the inserted point.
    points->insertControlPoint(points->getControlPoints()[2], 0);
    EXPECT_EQ(pointsOf(points), (std::vector<Vec2>{{2, 2}, {0, 0}, {1, 1}, {2, 2}}));
    // Again an element of the list as argument: (0, 0) overwrites index 3, then (1, 1) at index 2
    // goes.
    points->replaceControlPoint(points->getControlPoints()[1], 3);
    points->removeControlPointAtIndex(2);
    EXPECT_EQ(pointsOf(points), (std::vector<Vec2>{{2, 2}, {0, 0}, {0, 0}}));

    PointArray* reversed = points->reverse();
    PointArray* copy = points->clone();
    // Both results were taken before this point, so neither the reversal in place nor the added
    // (9, 9) may show up in them.
    points->reverseInline();
    points->addControlPoint({9, 9});
    EXPECT_EQ(pointsOf(reversed), (std::vector<Vec2>{{0, 0}, {0, 0}, {2, 2}}));
    EXPECT_EQ(pointsOf(copy), (std::vector<Vec2>{{2, 2}, {0, 0}, {0, 0}}));
    EXPECT_EQ(pointsOf(points), (std::vector<Vec2>{{0, 0}, {0, 0}, {2, 2}, {9, 9}}));
}

TEST(PointArrayTest, TheSplineBlendPassesItsEndsAndCatmullRomHalvesAStraightRun)
{
    const Vec2 p0(-10, 5), p1(0, 0), p2(10, 0), p3(20, -5);
    for (float tension : {0.0f, 0.5f, 1.0f}) {
        EXPECT_EQ(cardinalSplineAt(p0, p1, p2, p3, tension, 0.0f), p1) << tension;
        EXPECT_EQ(cardinalSplineAt(p0, p1, p2, p3, tension, 1.0f), p2) << tension;
    }
    // s = 0.25 at t = 0.5: weights -1/32, 17/32, 17/32, -1/32.
    const Vec2 mid = cardinalSplineAt({0, 0}, {0, 0}, {100, 0}, {100, 0}, 0.5f, 0.5f);
    // The points at 100 weigh 17/32 - 1/32 = 1/2 together, which gives 50.
    EXPECT_FLOAT_EQ(mid.x, 50.0f);
    // With the other three points at zero the first weight stands alone: 32 x -1/32 = -1.
    const Vec2 bent = cardinalSplineAt({0, 32}, {0, 0}, {0, 0}, {0, 0}, 0.5f, 0.5f);
    EXPECT_FLOAT_EQ(bent.y, -1.0f);
}

} // namespace
} // namespace kite
