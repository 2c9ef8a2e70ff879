/*
 * Checks spline moves and camera orbits by calling startWithTarget and update directly, without an
 * action manager. The argument of update is therefore progress from 0 to 1, not seconds. Spline
 * positions are compared with cardinalSplineAt or with points worked out by hand, and camera
 * results with look-at matrices or an untouched twin node. The camera tests reuse the spline
 * fixture under a second name.
 */
#include "../base/EventStage.h"

#include "2d/CameraActions.h"
#include "2d/MoveActions.h"
#include "2d/PointArray.h"
#include "2d/SplineActions.h"
#include "console/Log.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace kite::test {

namespace {

// An empty list gives an empty array, not null, so the refusal test can tell the two cases apart.
PointArray* points(std::initializer_list<Vec2> list)
{
    PointArray* array = PointArray::create(list.size());
    for (const Vec2& point : list) {
        array->addControlPoint(point);
    }
    return array;
}

::testing::AssertionResult near(const Vec2& actual, const Vec2& expected)
{
    // Both differences must be below the tolerance. A NaN coordinate makes the comparison false
    // and is reported as a failure.
    if (std::fabs(actual.x - expected.x) < 1e-4f && std::fabs(actual.y - expected.y) < 1e-4f) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ") is not (" << expected.x << ", "
                                         << expected.y << ")";
}

class SplineActionTest : public ::testing::Test {
protected:
    // The log forwarder is global state. Resetting it here also covers a test that left early on a
    // failed ASSERT.
    ~SplineActionTest() override { setLogForwarder(nullptr); }

    // Returns the action in its own type, so creating and starting it fit in one expression and
    // later calls need no cast.
    template <typename A>
    A* started(A* action)
    {
        action->startWithTarget(node);
        return action;
    }

    // Declared before node, so the stage is set up by the time Node::create() runs.
    EventStage stage;
    Node* node = Node::create();
};

TEST_F(SplineActionTest, SegmentsSplitTheProgressAndLandOnTheLastPoint)
{
    const Vec2 p0(0, 0), p1(100, 0), p2(100, 100);
    // Three points make two segments, each taking half of the progress. 0.25 is thus the middle of
    // segment 0, and 0.75 the middle of segment 1, where the point past the end is clamped to p2.
    auto* spline = started(CardinalSplineTo::create(2, points({p0, p1, p2}), 0.2f));
    spline->update(0.25f);
    EXPECT_TRUE(near(node->getPosition(), cardinalSplineAt(p0, p0, p1, p2, 0.2f, 0.5f)))
        << "segment 0 at its middle, index -1 clamped to the first point";
    spline->update(0.75f);
    EXPECT_TRUE(near(node->getPosition(), cardinalSplineAt(p0, p1, p2, p2, 0.2f, 0.5f)));
    spline->update(1.0f);
    EXPECT_EQ(node->getPosition(), p2);

    Node* other = Node::create();
    // A Catmull-Rom spline is a cardinal spline of tension 0.5, so both actions must agree
    // exactly, not just within a tolerance.
    auto* catmull = CatmullRomTo::create(2, points({p0, p1, p2}));
    auto* cardinal = started(CardinalSplineTo::create(2, points({p0, p1, p2}), 0.5f));
    catmull->startWithTarget(other);
    for (float t : {0.1f, 0.4f, 0.6f, 0.9f}) {
        catmull->update(t);
        cardinal->update(t);
        EXPECT_EQ(other->getPosition(), node->getPosition()) << t;
    }
}

TEST_F(SplineActionTest, ARelativeSplineStartsFromTheNodeAndReversesBack)
{
    node->setPosition(100, 50);
    // The points are offsets from where the node stands at the start, (100, 50). Halfway, the path
    // is at its second point, (10, 0), hence (110, 50).
    auto* by = started(CardinalSplineBy::create(1, points({{0, 0}, {10, 0}, {10, 10}}), 0.5f));
    by->update(0.5f);
    EXPECT_TRUE(near(node->getPosition(), Vec2(110, 50)));
    by->update(1.0f);
    EXPECT_TRUE(near(node->getPosition(), Vec2(110, 60)));

    const Vec2 a(3, 4), b(10, -2);
    CardinalSplineBy* reversed = CardinalSplineBy::create(1, points({{0, 0}, a, b}), 0.5f)->reverse();
    ASSERT_NE(reversed, nullptr);
    // A reversed relative path must start at zero again, so the points are taken backwards and the
    // old end b is subtracted: (0, 0), then a - b = (-7, 6), then -b = (-10, 2).
    EXPECT_EQ(reversed->getPoints()->getControlPoints(), (std::vector<Vec2>{{0, 0}, a - b, -b}));
    CatmullRomBy* back = CatmullRomBy::create(1, points({{0, 0}, a, b}))->reverse();
    EXPECT_EQ(back->getPoints()->getControlPoints(), (std::vector<Vec2>{{0, 0}, a - b, -b}));
    // Absolute points are simply put in the opposite order, with nothing subtracted.
    EXPECT_EQ(CardinalSplineTo::create(1, points({{0, 0}, a, b}), 0.3f)->reverse()->getPoints()->getControlPoints(),
              (std::vector<Vec2>{b, a, {0, 0}}));
}

TEST_F(SplineActionTest, MovesOthersMakeStackOnThePath)
{
    const Vec2 p0(0, 0), p1(40, 0), p2(40, 40), p3(0, 40);
    auto* spline = started(CardinalSplineTo::create(3, points({p0, p1, p2, p3}), 0));
    // Works out the path position with no outside movement. At t = 0.5, t * 3 is 1.5, so the
    // segment is 1 and the place within it 0.5. Neighbours past either end, such as index -1, rely
    // on the array clamping them.
    const auto plain = [&](float t) {
        const int p = static_cast<int>(t * 3);
        const PointArray* array = spline->getPoints();
        return cardinalSplineAt(array->getControlPointAtIndex(p - 1), array->getControlPointAtIndex(p),
                                array->getControlPointAtIndex(p + 1), array->getControlPointAtIndex(p + 2), 0,
                                t * 3 - static_cast<float>(p));
    };
    spline->update(0.1f);
    // Stands for another action moving the node between two updates. The spline finds the
    // difference from where it last put the node and adds it to the next position.
    node->setPosition(node->getPosition() + Vec2(5, 0));
    spline->update(0.2f);
    EXPECT_TRUE(near(node->getPosition(), plain(0.2f) + Vec2(5, 0)));
    spline->update(0.3f);
    EXPECT_TRUE(near(node->getPosition(), plain(0.3f))) << "an unmoved step goes back onto the plain path";
    // The first shift is still remembered although the step at 0.3 did not show it, so this second
    // one brings the sum to 10.
    node->setPosition(node->getPosition() + Vec2(5, 0));
    spline->update(0.5f);
    EXPECT_TRUE(near(node->getPosition(), plain(0.5f) + Vec2(10, 0))) << "the movements add up";
}

TEST_F(SplineActionTest, PathsOfFewerThanTwoPointsAreRefused)
{
    // Static, so the lambda needs no capture and the list is still there while the forwarder stays
    // installed, up to the fixture's destructor. The clear() is for repeated runs in one process.
    static std::vector<std::string> lines;
    lines.clear();
    setLogForwarder([](const char* line) { lines.emplace_back(line); });
    EXPECT_EQ(CardinalSplineTo::create(1, points({{1, 1}}), 0.5f), nullptr);
    EXPECT_EQ(CatmullRomBy::create(1, points({})), nullptr);
    EXPECT_EQ(CatmullRomTo::create(1, nullptr), nullptr);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "CardinalSplineTo::initWithDuration error: the path needs at least two control points");
    auto* clone = CardinalSplineTo::create(2, points({{0, 0}, {1, 1}}), 0.7f)->clone();
    EXPECT_FLOAT_EQ(clone->getTension(), 0.7f);
    EXPECT_FLOAT_EQ(clone->getDuration(), 2.0f);
}

using CameraActionTest = SplineActionTest;

TEST_F(CameraActionTest, AnOrbitFromTheDefaultsTurnsTheNodeEdgeOn)
{
    // NAN leaves a start value open. The default eye, straight in front on the z axis, reads as
    // radius 1 with both angles 0.
    auto* orbit = OrbitCamera::create(1, NAN, 0, NAN, 90, NAN, 0);
    started(orbit);
    float radius = 0, zenith = 0, azimuth = 0;
    orbit->sphericalCoordinates(&radius, &zenith, &azimuth);
    EXPECT_FLOAT_EQ(radius, 1.0f);
    EXPECT_FLOAT_EQ(zenith, 0.0f);
    EXPECT_FLOAT_EQ(azimuth, 0.0f);

    auto* turn = started(OrbitCamera::create(1, 1, 0, 0, 90, 0, 0));
    // The eye lies at the radius times FLT_EPSILON from the centre, so after 90 degrees that
    // distance is all on x and z is 0. The tolerance of 1e-12 is chosen to be far smaller than it.
    turn->update(1);
    EXPECT_NEAR(turn->getEye().x, FLT_EPSILON, 1e-12);
    EXPECT_NEAR(turn->getEye().z, 0.0, 1e-12);
    // Going back from 1 to 0.5 works because each update computes the angle from the start values,
    // not from the previous step.
    turn->update(0.5f);
    Mat4 expected;
    Mat4::createLookAt(turn->getEye(), Vec3(0, 0, 0), Vec3(0, 1, 0), &expected);
    EXPECT_EQ(node->getNodeToParentTransform(), expected) << "anchor (0, 0): the bare look-at";
    EXPECT_NEAR(turn->getEye().x, turn->getEye().z, 1e-12) << "45 degrees";
}

TEST_F(CameraActionTest, TheTurnHappensAboutTheAnchorAndSettersNeedATarget)
{
    ActionCamera camera;
    camera.setEye(1, 2, 3);
    EXPECT_EQ(camera.getEye(), Vec3(1, 2, 3));
    EXPECT_EQ(node->getNodeToParentTransform(), Mat4::IDENTITY) << "no target: only stored";
    camera.restore();
    EXPECT_EQ(camera.getEye(), Vec3(0, 0, FLT_EPSILON));

    node->setContentSize(Size(100, 40));
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    // A twin with the same size and anchor but no action supplies the transform to compare with.
    Node* plain = Node::create();
    plain->setContentSize(Size(100, 40));
    plain->setAnchorPoint(Vec2(0.5f, 0.5f));
    const Mat4 base = plain->getNodeToParentTransform();
    auto* orbit = started(OrbitCamera::create(1, 1, 0, 0, 60, 0, 0));
    orbit->update(1);
    Vec3 anchor;
    // (50, 20) is the anchor in the node's own units, half of 100 x 40. The 1 as fourth component
    // makes it a point, so translation is included.
    node->getNodeToParentTransform().transformVector(50, 20, 0, 1, &anchor);
    Vec3 plainAnchor;
    base.transformVector(50, 20, 0, 1, &plainAnchor);
    EXPECT_NEAR(anchor.x, plainAnchor.x, 1e-3);
    EXPECT_NEAR(anchor.y, plainAnchor.y, 1e-3) << "the anchor stays where it was";

    auto* copy = OrbitCamera::create(3, 1, 2, 0, 60, 0, 0)->clone();
    EXPECT_FLOAT_EQ(copy->getDuration(), 3.0f);
    ActionCamera* generic = ActionCamera().clone();
    EXPECT_FLOAT_EQ(generic->getDuration(), 0.0f);
    EXPECT_EQ(generic->getEye(), Vec3(0, 0, FLT_EPSILON));
}

} // namespace

} // namespace kite::test
