/*
 * Checks that physics shapes derive area, mass and moment from geometry and material, and keep
 * them right when scaled, moved to another body or given bad values. Shapes come from their
 * factories and are mostly tested without a body. Some expectations read the Chipmunk shapes
 * behind the wrapper, because the wrapper's own value and the library's can differ, as the group
 * test shows.
 */
#include "PhysicsStage.h"

#include "physics/PhysicsShapes.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <numbers>

using namespace kite;

namespace {

class PhysicsShapeTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so the stage exists before a test's first
    // shape and no state passes from one test to the next.
    PhysicsStage stage;
};

TEST_F(PhysicsShapeTest, SolidShapesTakeAreaMassAndMomentFromTheirGeometry)
{
    PhysicsShapeCircle* circle = PhysicsShapeCircle::create(10, PhysicsMaterial{1, 0, 0});
    EXPECT_NEAR(circle->getArea(), 100 * kPi, 1e-3);
    EXPECT_NEAR(circle->getMass(), 100 * kPi, 1e-3);
    // A solid disc about its centre has moment m * r * r / 2, here about 314.16 * 50 = 15708. The
    // tolerance is wider than for the mass because float steps grow with the value.
    EXPECT_NEAR(circle->getMoment(), circle->getMass() * 100 / 2, 1e-1);

    PhysicsShapeBox* box = PhysicsShapeBox::create(Size(20, 10), PhysicsMaterial{2, 0, 0});
    // Area 20 * 10 = 200 times density 2.
    EXPECT_FLOAT_EQ(box->getMass(), 400);
    EXPECT_FLOAT_EQ(box->getSize().width, 20);
    EXPECT_FLOAT_EQ(box->getSize().height, 10);

    // A density of FLT_MAX marks infinite mass and must pass through unchanged. Multiplying it by
    // the area, about 78.5, would overflow to infinity and fail both comparisons.
    PhysicsShapeCircle* infinite = PhysicsShapeCircle::create(5, PhysicsMaterial{FLT_MAX, 0, 0});
    EXPECT_EQ(infinite->getMass(), FLT_MAX);
    EXPECT_EQ(infinite->getMoment(), FLT_MAX);
}

TEST_F(PhysicsShapeTest, ACircleScalesOnlyUniformly)
{
    PhysicsShapeCircle* circle = PhysicsShapeCircle::create(10, PhysicsMaterial{1, 0, 0}, Vec2(3, 4));
    const float area = circle->getArea();
    // Unequal factors would make an ellipse, which a circle shape can't hold, so the call leaves
    // the radius at 10.
    circle->setScale(2, 3);
    EXPECT_FLOAT_EQ(circle->getRadius(), 10);
    circle->setScale(2, 2);
    EXPECT_FLOAT_EQ(circle->getRadius(), 20);
    // Scaling covers the offset too, so (3, 4) becomes (6, 8). Area and mass grow with the square
    // of the factor, hence 4 times.
    EXPECT_EQ(circle->getOffset(), Vec2(6, 8));
    EXPECT_NEAR(circle->getArea(), 4 * area, 1e-2);
    EXPECT_NEAR(circle->getMass(), 4 * area, 1e-2);
}

TEST_F(PhysicsShapeTest, MirroringAPolygonReversesItsVertices)
{
    const Vec2 points[3] = {Vec2(0, 0), Vec2(10, 0), Vec2(0, 10)};
    PhysicsShapePolygon* polygon = PhysicsShapePolygon::create(points, 3);
    // The vertices are read back from the shape instead of reusing the input, so the test doesn't
    // depend on which vertex the polygon stores first.
    std::vector<Vec2> before(3);
    polygon->getPoints(before.data());
    polygon->setScale(-1, 1);
    ASSERT_EQ(polygon->getPointsCount(), 3);
    for (int i = 0; i < 3; ++i) {
        // Negating x alone turns a counterclockwise outline clockwise. Reversing the order
        // restores the winding, so new vertex 0 is the mirror of old vertex 2, and vertex 1 keeps
        // its place.
        const Vec2& original = before[static_cast<size_t>(2 - i)];
        EXPECT_EQ(polygon->getPoint(i), Vec2(-original.x, original.y)) << i;
    }
    EXPECT_GT(polygon->getArea(), 0);
}

TEST_F(PhysicsShapeTest, ScalingEveryKindBuildsItsGeometryAgain)
{
    PhysicsShapeEdgeSegment* segment = PhysicsShapeEdgeSegment::create(Vec2(1, 1), Vec2(3, 2));
    segment->setScale(2, 3);
    // Each axis takes its own factor: (1, 1) becomes (2, 3) and (3, 2) becomes (6, 6).
    EXPECT_EQ(segment->getPointA(), Vec2(2, 3));
    EXPECT_EQ(segment->getPointB(), Vec2(6, 6));
    EXPECT_EQ(segment->getMass(), 0);

    PhysicsShapeEdgeBox* edgeBox = PhysicsShapeEdgeBox::create(Size(4, 2));
    edgeBox->setScale(2, 2);
    Vec2 corners[4];
    edgeBox->getPoints(corners);
    // The box is centred on the origin, so a 4 by 2 box scaled by 2 reaches from (-4, -2) to (4,
    // 2). Corners 0 and 2 are opposite each other.
    EXPECT_EQ(corners[0], Vec2(-4, -2));
    EXPECT_EQ(corners[2], Vec2(4, 2));

    PhysicsShapeBox* box = PhysicsShapeBox::create(Size(4, 2), PhysicsMaterial{1, 0, 0});
    box->setScale(3, 0.5f);
    EXPECT_FLOAT_EQ(box->getSize().width, 12);
    EXPECT_FLOAT_EQ(box->getSize().height, 1);
    // The size is now 12 by 1, so at density 1 the mass goes from 8 to 12.
    EXPECT_FLOAT_EQ(box->getMass(), 12);

    // No geometry at scale 0: refused rather than made degenerate.
    box->setScale(0, 1);
    EXPECT_FLOAT_EQ(box->getSize().width, 12);
}

TEST_F(PhysicsShapeTest, EdgeKindsMakeOneSegmentPerEdge)
{
    const Vec2 points[3] = {Vec2(0, 0), Vec2(10, 0), Vec2(10, 10)};
    PhysicsShapeEdgePolygon* polygon = PhysicsShapeEdgePolygon::create(points, 3);
    PhysicsShapeEdgeChain* chain = PhysicsShapeEdgeChain::create(points, 3);
    // A polygon closes back to its first point and needs 3 segments for 3 points, while an open
    // chain needs 2. Both still report 3 points, so a chain's point count is not its segment
    // count.
    EXPECT_EQ(polygon->getChipmunkShapes().size(), 3u);
    EXPECT_EQ(polygon->getPointsCount(), 3);
    EXPECT_EQ(chain->getChipmunkShapes().size(), 2u);
    EXPECT_EQ(chain->getPointsCount(), 3);
    Vec2 chainPoints[3];
    chain->getPoints(chainPoints);
    EXPECT_EQ(chainPoints[2], Vec2(10, 10));
    // Edges enclose no area, so mass can't come from density; the polygon reports FLT_MAX, whereas
    // the edge segment in the scaling test reports 0.
    EXPECT_EQ(polygon->getMass(), FLT_MAX);
    EXPECT_EQ(polygon->getMoment(), FLT_MAX);
    EXPECT_EQ(polygon->getArea(), 0);
    // One point makes no edge. The factory still returns a shape, and that shape counts 0 points,
    // not 1.
    EXPECT_EQ(PhysicsShapeEdgeChain::create(points, 1)->getPointsCount(), 0);
}

TEST_F(PhysicsShapeTest, ANegativeGroupReachesTheLibraryAndStaysThere)
{
    PhysicsShapeCircle* circle = PhysicsShapeCircle::create(1);
    circle->setGroup(-2);
    // cpGroup is unsigned, so -2 wraps to a very large value, and the expectation needs the same
    // cast.
    EXPECT_EQ(cpShapeGetFilter(circle->getChipmunkShapes().front()).group, static_cast<cpGroup>(-2));
    circle->setGroup(3);
    EXPECT_EQ(circle->getGroup(), 3);
    // A positive group changes only what getGroup() returns; the Chipmunk filter keeps the last
    // negative one.
    EXPECT_EQ(cpShapeGetFilter(circle->getChipmunkShapes().front()).group, static_cast<cpGroup>(-2));
}

TEST_F(PhysicsShapeTest, MovingAShapeTakesItsMassOutOfTheFirstBody)
{
    PhysicsBody* first = PhysicsBody::create();
    PhysicsBody* second = PhysicsBody::create();
    // The area is pi, so a density of 4 / pi gives a mass of 4.
    PhysicsShapeCircle* circle = PhysicsShapeCircle::create(1, PhysicsMaterial{4 / kPi, 0, 0});
    first->addShape(circle);
    EXPECT_FLOAT_EQ(first->getMass(), 4);
    // Setting the new body directly must also detach the shape from the old one, with no
    // removeShape() call first. The first body then falls back to mass 1, not 0.
    circle->setBody(second);
    EXPECT_EQ(circle->getBody(), second);
    EXPECT_FLOAT_EQ(first->getMass(), 1);
    EXPECT_TRUE(first->getShapes().empty());
}

TEST_F(PhysicsShapeTest, ValuesTheLibraryRefusesAreRefusedWithoutAnAbort)
{
    PhysicsShapeCircle* circle = PhysicsShapeCircle::create(1, PhysicsMaterial{1, 0.25f, 0.75f});
    circle->setRestitution(-1);
    circle->setFriction(-1);
    // Chipmunk asserts on negative elasticity or friction, so the setters must drop such values
    // before they get there and keep the old ones.
    EXPECT_FLOAT_EQ(circle->getRestitution(), 0.25f);
    EXPECT_FLOAT_EQ(circle->getFriction(), 0.75f);
    EXPECT_FLOAT_EQ(cpShapeGetElasticity(circle->getChipmunkShapes().front()), 0.25f);
    // At creation there is no earlier value to keep, so a negative restitution becomes 0.
    EXPECT_EQ(PhysicsShapeCircle::create(1, PhysicsMaterial{1, -1, 0})->getRestitution(), 0);

    // Points on one line enclose no area, and two points can't form a polygon; the factory returns
    // null for both, so callers must check.
    const Vec2 line[3] = {Vec2(0, 0), Vec2(1, 1), Vec2(2, 2)};
    EXPECT_EQ(PhysicsShapePolygon::create(line, 3), nullptr);
    EXPECT_EQ(PhysicsShapePolygon::create(line, 2), nullptr);
}

TEST_F(PhysicsShapeTest, ContainsPointAsksEveryChipmunkShape)
{
    PhysicsShapeCircle* circle = PhysicsShapeCircle::create(5);
    // With radius 5, (3, 3) lies about 4.24 from the centre and (4, 4) about 5.66. Both are inside
    // the bounding square, so a box test alone would fail here.
    EXPECT_TRUE(circle->containsPoint(Vec2(3, 3)));
    EXPECT_FALSE(circle->containsPoint(Vec2(4, 4)));
}

} // namespace
