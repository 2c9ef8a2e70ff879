/*
 * Checks how the engine's physics bodies keep their mass, motion and place in step with the
 * Chipmunk bodies beneath them. Tests that need simulation put a body on a node in the stage's
 * scene and run whole frames, then compare the engine's getters, the node and the library's own
 * values. The expected motions rest on a frame of 1/60 second. Several tests turn gravity off so
 * that the motion they set is the whole motion.
 */
#include "PhysicsStage.h"

#include "physics/PhysicsShapes.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <numbers>

using namespace kite;

namespace {

class PhysicsBodyTest : public ::testing::Test {
protected:
    // GoogleTest builds the fixture anew for each test, so gravity or sleep settings changed on
    // one stage do not reach the next test.
    PhysicsStage stage;
};

TEST_F(PhysicsBodyTest, TheFirstShapeReplacesThePlaceholdersAndTheLastBringsThemBack)
{
    PhysicsBody* body = PhysicsBody::create();
    EXPECT_FLOAT_EQ(body->getMass(), 1);
    EXPECT_FLOAT_EQ(body->getMoment(), 200);
    PhysicsShapeCircle* circle = PhysicsShapeCircle::create(1, PhysicsMaterial{4 / kPi, 0, 0});
    // The circle's area is pi, so a density of 4 / pi gives mass 4. A result of 5 would mean that
    // the placeholder 1 had been added to instead of replaced.
    body->addShape(circle);
    EXPECT_FLOAT_EQ(body->getMass(), 4);
    EXPECT_FLOAT_EQ(body->getMoment(), circle->getMoment());
    EXPECT_FLOAT_EQ(static_cast<float>(cpBodyGetMass(body->getChipmunkBody())), 4);
    EXPECT_FLOAT_EQ(body->getDensity(), 4 / kPi);

    body->removeShape(circle);
    EXPECT_FLOAT_EQ(body->getMass(), 1);
    EXPECT_FLOAT_EQ(body->getMoment(), 200);
    EXPECT_FLOAT_EQ(static_cast<float>(cpBodyGetMoment(body->getChipmunkBody())), 200);
}

// FLT_MAX stands for infinite mass here. Taking the shapes away must neither subtract from it nor
// bring back the placeholder mass of 1.
TEST_F(PhysicsBodyTest, AnEdgeBodyIsKinematicWithInfiniteMassThatRemovalLeaves)
{
    PhysicsBody* body = PhysicsBody::createEdgeBox(Size(100, 50));
    EXPECT_FALSE(body->isDynamic());
    EXPECT_EQ(cpBodyGetType(body->getChipmunkBody()), CP_BODY_TYPE_KINEMATIC);
    EXPECT_EQ(body->getMass(), FLT_MAX);
    EXPECT_EQ(body->getMoment(), FLT_MAX);
    body->removeAllShapes();
    EXPECT_EQ(body->getMass(), FLT_MAX);
}

// The area grows from 100 to 400. The exact comparisons would catch a density of FLT_MAX
// multiplied by it, which overflows to infinity.
TEST_F(PhysicsBodyTest, AnInfiniteDensityKeepsTheInfiniteMassThroughAScale)
{
    PhysicsBody* body = PhysicsBody::createBox(Size(10, 10), PhysicsMaterial{FLT_MAX, 0, 0});
    EXPECT_EQ(body->getMass(), FLT_MAX);
    body->setScale(2, 2);
    EXPECT_EQ(body->getShapes().front()->getMass(), FLT_MAX);
    EXPECT_EQ(body->getMass(), FLT_MAX);
    EXPECT_EQ(body->getMoment(), FLT_MAX);
}

// Scaling by (2, 1) doubles the area from 100 to 200. At density 1 the mass follows to 200, while
// a mass set by hand stays 7 and the density stays at 7 / 100, from the area before the scale.
TEST_F(PhysicsBodyTest, ScalingRebooksTheShapesUnlessTheUserSetTheMass)
{
    PhysicsBody* scaled = PhysicsBody::createBox(Size(10, 10), PhysicsMaterial{1, 0, 0});
    scaled->setScale(2, 1);
    EXPECT_FLOAT_EQ(scaled->getArea(), 200);
    EXPECT_FLOAT_EQ(scaled->getMass(), 200);

    PhysicsBody* fixed = PhysicsBody::createBox(Size(10, 10), PhysicsMaterial{1, 0, 0});
    fixed->setMass(7);
    fixed->setScale(2, 1);
    EXPECT_FLOAT_EQ(fixed->getArea(), 200);
    EXPECT_FLOAT_EQ(fixed->getMass(), 7);
    EXPECT_FLOAT_EQ(fixed->getDensity(), 7.0f / 100);
}

TEST_F(PhysicsBodyTest, RotationOffAndOnRestoresTheStoredMoment)
{
    PhysicsBody* body = PhysicsBody::create(2, 50);
    body->setRotationEnable(false);
    EXPECT_FLOAT_EQ(static_cast<float>(cpBodyGetMoment(body->getChipmunkBody())), FLT_MAX);
    // With rotation off the new moment is stored on the engine's side while the library keeps its
    // huge one; turning rotation on hands over the 80.
    body->setMoment(80);
    EXPECT_FLOAT_EQ(static_cast<float>(cpBodyGetMoment(body->getChipmunkBody())), FLT_MAX);
    body->setRotationEnable(true);
    EXPECT_FLOAT_EQ(static_cast<float>(cpBodyGetMoment(body->getChipmunkBody())), 80);
}

// Creation answers a bad value with null, and the setters keep the old one. NAN is tried as well
// because it compares false with everything, so a plain test for zero or less would let it
// through. The frames at the end show that the body still simulates.
TEST_F(PhysicsBodyTest, MassesAndMomentsTheLibraryCannotSimulateAreRefused)
{
    EXPECT_EQ(PhysicsBody::create(0), nullptr);
    EXPECT_EQ(PhysicsBody::create(-1, 10), nullptr);
    EXPECT_EQ(PhysicsBody::create(1, 0), nullptr);
    PhysicsBody* body = PhysicsBody::create(3, 30);
    body->setMass(0);
    body->setMass(NAN);
    body->setMoment(-5);
    body->setMoment(0);
    EXPECT_FLOAT_EQ(body->getMass(), 3);
    EXPECT_FLOAT_EQ(body->getMoment(), 30);
    stage.place(body, Vec2(100, 100));
    stage.frames(2);
    EXPECT_TRUE(stage.inSpace(body));
}

// The library's body sits at 100 + 10 = 110, and the engine's getter takes the offset off again.
// The later frames would show the offset leaking into the node as a drift.
TEST_F(PhysicsBodyTest, APositionOffsetMovesTheChipmunkBodyButNotTheNode)
{
    PhysicsBody* body = PhysicsBody::createCircle(5);
    Node* node = stage.place(body, Vec2(100, 200));
    stage.world->setGravity(Vec2::ZERO);
    stage.frames(1);
    body->setPositionOffset(Vec2(10, 0));
    EXPECT_EQ(body->getPosition(), Vec2(100, 200));
    EXPECT_EQ(static_cast<float>(cpBodyGetPosition(body->getChipmunkBody()).x), 110);
    stage.frames(3);
    EXPECT_EQ(node->getPosition(), Vec2(100, 200));
}

TEST_F(PhysicsBodyTest, TheVelocityFunctionHoldsTheLimits)
{
    PhysicsBody* body = PhysicsBody::createCircle(5);
    stage.place(body, Vec2(100, 300));
    // The speed is 500, and it is set before the limit, so the step has to bring it down to 100.
    body->setVelocity(Vec2(300, 400));
    body->setVelocityLimit(100);
    body->setAngularVelocity(50);
    body->setAngularVelocityLimit(2);
    stage.frames(1);
    EXPECT_NEAR(body->getVelocity().length(), 100, 1e-3);
    EXPECT_FLOAT_EQ(body->getAngularVelocity(), 2);

    // With gravity off and the limit lifted, a body at rest must stay at exactly zero; the
    // comparison would also fail on a NaN.
    body->setGravityEnable(false);
    body->setVelocityLimit(FLT_MAX);
    body->setVelocity(Vec2(0, 0));
    stage.frames(3);
    EXPECT_EQ(body->getVelocity(), Vec2(0, 0));
}

TEST_F(PhysicsBodyTest, OnlyTheLastTorqueOfAFrameCounts)
{
    PhysicsBody* body = PhysicsBody::create(1, 1);
    stage.place(body, Vec2(100, 100));
    body->setGravityEnable(false);
    stage.frames(1);
    body->applyTorque(10);
    body->applyTorque(2);
    EXPECT_FLOAT_EQ(static_cast<float>(cpBodyGetTorque(body->getChipmunkBody())), 2);
    stage.frames(1);
    // With a moment of 1, torque 2 over one frame gives 2 / 60. Had the two torques been summed,
    // it would be 12 / 60.
    EXPECT_NEAR(body->getAngularVelocity(), 2.0f / 60, 1e-5);
}

TEST_F(PhysicsBodyTest, AnOwnerAnchoredAtItsCornerKeepsItsPlace)
{
    stage.world->setGravity(Vec2::ZERO);
    PhysicsBody* body = PhysicsBody::createBox(Size(40, 20));
    Node* node = Node::create();
    node->setContentSize(Size(40, 20));
    node->setAnchorPoint(Vec2::ZERO);
    node->setPosition(Vec2(100, 50));
    node->addComponent(body);
    stage.scene->addChild(node);
    stage.frames(1);
    // The body sits at the box's centre, (100 + 20, 50 + 10), although the node's position is its
    // corner. A speed of 60 then moves both by one unit a frame.
    EXPECT_EQ(body->getPosition(), Vec2(120, 60));
    EXPECT_EQ(node->getPosition(), Vec2(100, 50));
    body->setVelocity(Vec2(60, 0));
    stage.frames(1);
    EXPECT_NEAR(node->getPositionX(), 101, 1e-3);
    EXPECT_NEAR(node->getPositionY(), 50, 1e-3);
}

TEST_F(PhysicsBodyTest, RotationsTurnClockwiseOnNodesAndCounterClockwiseInTheLibrary)
{
    stage.world->setGravity(Vec2::ZERO);
    PhysicsBody* body = PhysicsBody::createBox(Size(10, 10));
    Node* node = stage.place(body, Vec2(100, 100), Size(10, 10));
    node->setRotation(90);
    stage.frames(1);
    EXPECT_NEAR(cpBodyGetAngle(body->getChipmunkBody()), -std::numbers::pi / 2, 1e-6);
    EXPECT_NEAR(node->getRotation(), 90, 1e-4);
    // This is -30 pi radians a second, so one frame turns the body by -pi / 2, which the node
    // shows as 90 degrees more, from 90 to 180.
    body->setAngularVelocity(-std::numbers::pi_v<float> * 60 / 2);
    stage.frames(1);
    EXPECT_NEAR(node->getRotation(), 180, 1e-2);
}

TEST_F(PhysicsBodyTest, ABodyFollowsItsOwnerInAndOutOfTheWorld)
{
    PhysicsBody* body = PhysicsBody::createCircle(5);
    Node* node = stage.place(body, Vec2(10, 10));
    EXPECT_EQ(node->getPhysicsBody(), body);
    EXPECT_EQ(body->getWorld(), stage.world);
    stage.frames(1);
    EXPECT_TRUE(stage.inSpace(body));
    // Disabling takes the body out of the Chipmunk space at once, but the world still lists it, so
    // enabling can bring it back.
    body->setEnabled(false);
    EXPECT_FALSE(stage.inSpace(body));
    EXPECT_TRUE(stage.world->getAllBodies().contains(body));
    body->setEnabled(true);
    stage.frames(1);
    EXPECT_TRUE(stage.inSpace(body));
    EXPECT_TRUE(stage.inSpace(body->getShapes().front()));

    // The scene's reference goes with removeFromParent, so this one keeps the node alive for the
    // calls below; the release at the end balances it.
    node->retain();
    node->removeFromParent();
    EXPECT_EQ(body->getWorld(), nullptr);
    EXPECT_FALSE(stage.inSpace(body));
    node->removeComponent(body);
    EXPECT_EQ(node->getPhysicsBody(), nullptr);
    node->release();
}

TEST_F(PhysicsBodyTest, RestingNeedsASpaceThatLetsBodiesSleep)
{
    PhysicsBody* body = PhysicsBody::createCircle(5);
    stage.place(body, Vec2(10, 10));
    body->setResting(true);
    EXPECT_FALSE(body->isResting());
    stage.frames(1);
    body->setResting(true);
    EXPECT_FALSE(body->isResting());
    // Chipmunk's threshold is infinite by default, which turns sleeping off, so the requests above
    // are ignored. With a finite one, resting takes effect at once, without waiting out the
    // second.
    cpSpaceSetSleepTimeThreshold(stage.world->getChipmunkSpace(), 1);
    body->setResting(true);
    EXPECT_TRUE(body->isResting());
    body->setResting(false);
    EXPECT_FALSE(body->isResting());
}

} // namespace
