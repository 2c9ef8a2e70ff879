/*
 * Steps a 2D physics world by hand and checks when its time advances, when queued changes reach
 * the space and what queries and contact callbacks may do. The fixture puts one ball into a
 * falling start, and its velocity then serves as the clock for the stepping tests. Placing a body
 * only queues it: a later frame moves it into the space, so tests run a frame before they look
 * there or query.
 */
#include "PhysicsStage.h"

#include "physics/EventListenerPhysicsContact.h"
#include "physics/PhysicsContact.h"
#include "physics/PhysicsShapes.h"

#include <gtest/gtest.h>

#include <cfloat>

using namespace kite;

namespace {

class PhysicsWorldTest : public ::testing::Test {
protected:
    PhysicsWorldTest()
    {
        // Gravity of 100 makes the arithmetic simple: a ball that has fallen for 0.06 of stepped
        // time has a velocity of -6.
        stage.world->setGravity(Vec2(0, -100));
        body = PhysicsBody::createCircle(5);
        stage.place(body, Vec2(100, 300));
    }

    // The library time stepped so far, read off a body falling from rest
    // under gravity 100: v = 100 t.
    float steppedTime() { return -body->getVelocity().y / 100.0f; }

    PhysicsStage stage;
    PhysicsBody* body = nullptr;
};

TEST_F(PhysicsWorldTest, ABodyAddedAndRemovedInOneFrameNeverReachesTheSpace)
{
    PhysicsBody* passing = PhysicsBody::createCircle(5);
    Node* node = stage.place(passing, Vec2(10, 10));
    node->removeFromParent();
    EXPECT_EQ(passing->getWorld(), nullptr);
    stage.frames(1);
    EXPECT_FALSE(stage.inSpace(passing));
    EXPECT_FALSE(stage.world->getAllBodies().contains(passing));
    // The fixture's ball was queued in the same way and did arrive, so the frame really applied
    // the queue.
    EXPECT_TRUE(stage.inSpace(body));
}

TEST_F(PhysicsWorldTest, VariableSteppingSumsTheFramesOfOneUpdate)
{
    // With a rate of 3, two frames only accumulate and the third steps them together: 3 * 0.01 *
    // speed 2 = 0.06. The next two frames leave the clock at 0.06.
    stage.world->setUpdateRate(3);
    stage.world->setSpeed(2);
    stage.frames(2, 0.01f);
    EXPECT_EQ(body->getVelocity(), Vec2::ZERO);
    stage.frames(1, 0.01f);
    EXPECT_NEAR(steppedTime(), 0.06f, 1e-5);
    stage.frames(2, 0.01f);
    EXPECT_NEAR(steppedTime(), 0.06f, 1e-5);

    // Setting substeps puts the update rate back to 1, so the very next frame steps.
    stage.world->setSubsteps(4);
    EXPECT_EQ(stage.world->getUpdateRate(), 1);
    stage.frames(1, 0.01f);
    // The two frames still accumulated join this one.
    EXPECT_NEAR(steppedTime(), 0.06f + 0.06f, 1e-5);
}

TEST_F(PhysicsWorldTest, FixedSteppingNeedsMoreThanOnePeriodAccumulated)
{
    // A frame of exactly one period is held back. The second frame makes two periods, of which one
    // is stepped and one stays, so the clock trails the frames by one: after five frames it reads
    // 4/60.
    stage.world->setFixedUpdateRate(60);
    stage.frames(1, 1.0f / 60);
    EXPECT_EQ(body->getVelocity(), Vec2::ZERO);
    stage.frames(1, 1.0f / 60);
    EXPECT_NEAR(steppedTime(), 1.0f / 60, 1e-6);
    stage.frames(3, 1.0f / 60);
    EXPECT_NEAR(steppedTime(), 4.0f / 60, 1e-6);
}

TEST_F(PhysicsWorldTest, ATinyFrameAppliesChangesButNeitherStepsNorWritesBack)
{
    int postUpdates = 0;
    stage.world->setPostUpdateCallback([&] { ++postUpdates; });
    PhysicsBody* late = PhysicsBody::createCircle(5);
    Node* node = stage.place(late, Vec2(50, 50));
    // The frame is too short to step, yet it still moves the queued body into the space.
    stage.frames(1, FLT_EPSILON / 2);
    EXPECT_TRUE(stage.inSpace(late));
    EXPECT_EQ(late->getPosition(), Vec2(50, 50));
    EXPECT_EQ(postUpdates, 0);
    // The body is moved away from its node by hand; the node staying at (50, 50) shows that
    // nothing was written back.
    late->setPosition(70, 70);
    stage.frames(1, FLT_EPSILON / 2);
    EXPECT_EQ(node->getPosition(), Vec2(50, 50));
    stage.frames(1);
    EXPECT_EQ(postUpdates, 1);
}

TEST_F(PhysicsWorldTest, AUserStepRunsOnlyWithAutoSteppingOff)
{
    // Auto stepping is still on here, so this call leaves the ball at rest.
    stage.world->step(0.1f);
    EXPECT_EQ(body->getVelocity(), Vec2::ZERO);
    stage.world->setAutoStep(false);
    stage.frames(1);
    EXPECT_EQ(body->getVelocity(), Vec2::ZERO);
    stage.world->step(0.1f);
    stage.world->step(0.1f);
    EXPECT_NEAR(steppedTime(), 0.2f, 1e-5);
}

TEST_F(PhysicsWorldTest, EachQueryStopsOnceItsFunctionSaysSo)
{
    // Circles of radius 5 centred at x = 200, 220 and 240 all lie on the ray along y = 100. With
    // gravity at zero, the frame below leaves them there.
    for (int i = 0; i < 3; ++i) {
        stage.place(PhysicsBody::createCircle(5), Vec2(200 + 20 * i, 100));
    }
    // The library indexes the shapes where their bodies are at a step.
    stage.world->setGravity(Vec2::ZERO);
    stage.frames(1);
    int rays = 0;
    int allRays = 0;
    stage.world->rayCast(
        [&](PhysicsWorld&, const PhysicsRayCastInfo& info, void* data) {
            EXPECT_EQ(data, &rays);
            EXPECT_NE(info.shape, nullptr);
            EXPECT_EQ(info.start, Vec2(150, 100));
            ++rays;
            return false;
        },
        Vec2(150, 100), Vec2(300, 100), &rays);
    stage.world->rayCast(
        [&](PhysicsWorld&, const PhysicsRayCastInfo& info, void*) {
            EXPECT_GT(info.fraction, 0);
            EXPECT_LT(info.fraction, 1);
            ++allRays;
            return true;
        },
        Vec2(150, 100), Vec2(300, 100), nullptr);
    EXPECT_EQ(rays, 1);
    EXPECT_EQ(allRays, 3);

    int rects = 0;
    // Returns true for the first shape and false for the second, so the count ends at 2 although
    // three circles lie in the rectangle.
    stage.world->queryRect([&](PhysicsWorld&, PhysicsShape&, void*) { return ++rects < 2; }, Rect(150, 50, 150, 100),
                           nullptr);
    EXPECT_EQ(rects, 2);

    int points = 0;
    // A second circle on the same spot gives the point two hits, so stopping after one differs
    // from running out of shapes.
    stage.place(PhysicsBody::createCircle(5), Vec2(240, 100));
    stage.frames(1);
    stage.world->queryPoint([&](PhysicsWorld&, PhysicsShape&, void*) { return ++points < 1; }, Vec2(240, 100), nullptr);
    EXPECT_EQ(points, 1);
    EXPECT_EQ(stage.world->getShapes(Vec2(240, 100)).size(), 2);
    // x = 201 is inside the first circle, which spans 195 to 205; x = 210 falls in the gap before
    // the next one, which starts at 215.
    EXPECT_NE(stage.world->getShape(Vec2(201, 100)), nullptr);
    EXPECT_EQ(stage.world->getShape(Vec2(210, 100)), nullptr);
}

TEST_F(PhysicsWorldTest, ChangesALockedSpaceRefusesComeBackAsErrors)
{
    PhysicsBody* ground = PhysicsBody::createEdgeSegment(Vec2(0, 0), Vec2(400, 0));
    stage.place(ground, Vec2(0, 280));
    // A mask of -1 sets every bit, so the contact between the two bodies is reported to the
    // listener.
    body->setContactTestBitmask(-1);
    ground->setContactTestBitmask(-1);
    int begins = 0;
    EventListenerPhysicsContact* listener = EventListenerPhysicsContact::create();
    listener->onContactBegin = [&](PhysicsContact& contact) {
        ++begins;
        PhysicsBody* touched = contact.getShapeA()->getBody();
        // The callback runs inside the step, while the space is locked. The shape and dynamic
        // changes asked for here leave both bodies as they were, which the counts and owners below
        // confirm; only the body removal takes effect, later.
        touched->addShape(PhysicsShapeCircle::create(1));
        touched->removeAllShapes();
        contact.getShapeB()->setBody(nullptr);
        touched->setDynamic(!touched->isDynamic());
        stage.world->removeBody(ground);
        return true;
    };
    stage.listen(listener);
    // The ball has about 15 units to fall, which takes roughly 0.55 seconds, so 60 frames are
    // enough for the touch.
    stage.frames(60);
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(body->getShapes().size(), 1u);
    EXPECT_EQ(ground->getShapes().size(), 1u);
    EXPECT_EQ(ground->getShapes().front()->getBody(), ground);
    EXPECT_EQ(body->getShapes().front()->getBody(), body);
    EXPECT_TRUE(body->isDynamic());
    EXPECT_FALSE(ground->isDynamic());
    // The removal asked for inside the step waited for its end.
    EXPECT_FALSE(stage.inSpace(ground));
}

} // namespace
