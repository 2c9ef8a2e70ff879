/*
 * Joins two circles with various joints and follows each joint from creation to removal. A joint
 * added to the world stays pending until the next update builds its Chipmunk constraints, so the
 * cases look at it before and after a stepped frame. While pending it answers from stored values,
 * which the build then carries into the library. The cases also settle who deletes a joint: the
 * world, one of its bodies or the caller.
 */
#include "PhysicsStage.h"

#include "physics/PhysicsJoints.h"

#include <gtest/gtest.h>

#include <cfloat>

using namespace kite;

namespace {

// The circles rest 40 apart without gravity, so lengths measured between their centres are exact
// and do not drift between frames.
class PhysicsJointTest : public ::testing::Test {
protected:
    PhysicsJointTest()
    {
        stage.world->setGravity(Vec2::ZERO);
        a = PhysicsBody::createCircle(5);
        b = PhysicsBody::createCircle(5);
        stage.place(a, Vec2(100, 100));
        stage.place(b, Vec2(140, 100));
        // The bodies take their nodes' places.
        stage.frames(1);
    }

    PhysicsStage stage;
    PhysicsBody* a = nullptr;
    PhysicsBody* b = nullptr;
};

// A joint whose constraints the library would not give.
class UnbuildableJoint : public PhysicsJoint {
public:
    // Binds the bodies but supplies no constraints. The flag is written by the destructor, so it
    // must outlive the joint.
    UnbuildableJoint(PhysicsBody* a, PhysicsBody* b, bool* deleted) : _deleted(deleted) { bindBodies(a, b); }
    ~UnbuildableJoint() override { *_deleted = true; }

private:
    bool* _deleted;
};

TEST_F(PhysicsJointTest, SettersBeforeSetUpAreAnsweredAndReplayedInOrder)
{
    PhysicsJointSpring* spring = PhysicsJointSpring::create(a, b, Vec2::ZERO, Vec2::ZERO, 10, 1);
    EXPECT_FLOAT_EQ(spring->getStiffness(), 10);
    EXPECT_FLOAT_EQ(spring->getDamping(), 1);
    // No rest length is given, so it is the distance between the anchors: 140 - 100 = 40.
    EXPECT_FLOAT_EQ(spring->getRestLength(), 40);
    spring->setStiffness(20);
    // The later of two pending values must win, both in the getter and after the build.
    spring->setStiffness(30);
    spring->setDamping(2);
    EXPECT_FLOAT_EQ(spring->getStiffness(), 30);
    stage.world->addJoint(spring);
    stage.frames(1);
    ASSERT_EQ(spring->getConstraints().size(), 1u);
    // Asks Chipmunk directly, since the getter alone could be answering from a stored value.
    EXPECT_FLOAT_EQ(static_cast<float>(cpDampedSpringGetStiffness(spring->getConstraints().front())), 30);
    EXPECT_FLOAT_EQ(spring->getStiffness(), 30);
    EXPECT_FLOAT_EQ(spring->getDamping(), 2);
    EXPECT_FLOAT_EQ(spring->getRestLength(), 40);
    // Once built, the setter reaches the constraint without waiting for a frame.
    spring->setStiffness(5);
    EXPECT_FLOAT_EQ(static_cast<float>(cpDampedSpringGetStiffness(spring->getConstraints().front())), 5);
}

TEST_F(PhysicsJointTest, TheMaximumForceWaitsForSetUpAndReachesEveryConstraint)
{
    PhysicsJointFixed* fixed = PhysicsJointFixed::create(a, b, Vec2(120, 100));
    fixed->setMaxForce(100);
    // A negative force is refused and leaves the 100 set before it.
    fixed->setMaxForce(-1);
    EXPECT_EQ(fixed->getMaxForce(), 100) << "a pending joint answers its pending value";
    stage.world->addJoint(fixed);
    stage.frames(1);
    EXPECT_EQ(fixed->getMaxForce(), 100);
    // A fixed joint is made of two constraints, and a force limit put on just one would leave the
    // other unlimited.
    ASSERT_EQ(fixed->getConstraints().size(), 2u);
    for (cpConstraint* constraint : fixed->getConstraints()) {
        EXPECT_EQ(cpConstraintGetMaxForce(constraint), 100);
        EXPECT_TRUE(cpSpaceContainsConstraint(stage.world->getChipmunkSpace(), constraint));
    }
    EXPECT_FALSE(fixed->isCollisionEnabled());
    // Building moves both nodes onto the anchor, so the circles overlap; with collision on they
    // would push each other apart.
    EXPECT_EQ(a->getNode()->getPosition(), Vec2(120, 100));
    EXPECT_EQ(b->getNode()->getPosition(), Vec2(120, 100));
}

TEST_F(PhysicsJointTest, GettersBeforeSetUpAnswerTheCreationValues)
{
    PhysicsJointLimit* limit = PhysicsJointLimit::create(a, b, Vec2::ZERO, Vec2(0, 3));
    EXPECT_FLOAT_EQ(limit->getMin(), 0);
    // The maximum defaults to the distance between the anchors in the world: (100, 100) to (140,
    // 103), about 40.11.
    EXPECT_FLOAT_EQ(limit->getMax(), Vec2(100, 100).distance(Vec2(140, 103)));
    EXPECT_EQ(limit->getAnchr2(), Vec2(0, 3));
    PhysicsJointRotaryLimit* rotary = PhysicsJointRotaryLimit::create(a, b);
    EXPECT_EQ(rotary->getMin(), 0);
    EXPECT_EQ(rotary->getMax(), 0);
    PhysicsJointGear* gear = PhysicsJointGear::create(a, b, 0.5f, 2);
    EXPECT_FLOAT_EQ(gear->getRatio(), 2);
    PhysicsJointMotor* motor = PhysicsJointMotor::create(a, b, 3);
    EXPECT_FLOAT_EQ(motor->getRate(), 3);
    PhysicsJointGroove* groove = PhysicsJointGroove::create(a, b, Vec2(1, 0), Vec2(2, 0), Vec2(0, 1));
    EXPECT_EQ(groove->getGrooveB(), Vec2(2, 0));
    // The casts give the list one element type, which it cannot deduce from five different pointer
    // types.
    for (PhysicsJoint* joint :
         {static_cast<PhysicsJoint*>(limit), static_cast<PhysicsJoint*>(rotary), static_cast<PhysicsJoint*>(gear),
          static_cast<PhysicsJoint*>(motor), static_cast<PhysicsJoint*>(groove)}) {
        stage.world->addJoint(joint);
    }
    stage.frames(1);
    EXPECT_FLOAT_EQ(limit->getMax(), Vec2(100, 100).distance(Vec2(140, 103)));
    EXPECT_FLOAT_EQ(gear->getRatio(), 2);
    EXPECT_FLOAT_EQ(motor->getRate(), 3);
    EXPECT_EQ(groove->getGrooveB(), Vec2(2, 0));
}

TEST_F(PhysicsJointTest, AJointRemovedAndAddedAgainPutsItsConstraintsBack)
{
    PhysicsJointPin* pin = PhysicsJointPin::create(a, b, Vec2(120, 100));
    stage.world->addJoint(pin);
    stage.frames(1);
    cpConstraint* constraint = pin->getConstraints().front();
    cpSpace* space = stage.world->getChipmunkSpace();
    EXPECT_TRUE(cpSpaceContainsConstraint(space, constraint));
    pin->removeFromWorld();
    EXPECT_EQ(pin->getWorld(), nullptr);
    EXPECT_FALSE(cpSpaceContainsConstraint(space, constraint));
    // Removing a joint that is in no world does nothing.
    pin->removeFromWorld();
    stage.world->addJoint(pin);
    stage.frames(1);
    // The joint keeps its constraint while out of the world, so the same one returns instead of a
    // new one.
    EXPECT_EQ(pin->getConstraints().front(), constraint);
    EXPECT_TRUE(cpSpaceContainsConstraint(space, constraint));
    ASSERT_EQ(stage.world->getAllJoints().size(), 1u);
}

TEST_F(PhysicsJointTest, AJointThatCannotBeBuiltIsDeletedAtTheNextUpdate)
{
    bool deleted = false;
    // The world takes the joint over here and deletes it when the build fails, so the test must
    // not.
    stage.world->addJoint(new UnbuildableJoint(a, b, &deleted));
    EXPECT_FALSE(deleted);
    stage.frames(1);
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(stage.world->getAllJoints().empty());
    EXPECT_TRUE(a->getJoints().empty());
    EXPECT_TRUE(b->getJoints().empty());
}

TEST_F(PhysicsJointTest, EnablingAndRemovingFollowTheWorld)
{
    PhysicsJointDistance* distance = PhysicsJointDistance::create(a, b, Vec2::ZERO, Vec2::ZERO);
    distance->setEnabled(true);
    // Enabling a joint that was not added does not put it in a world.
    EXPECT_EQ(distance->getWorld(), nullptr);
    distance->removeFromWorld();
    stage.world->addJoint(distance);
    distance->setEnabled(true);
    stage.frames(1);
    EXPECT_FLOAT_EQ(distance->getDistance(), 40);
    // Disabling takes the joint out of the world without deleting it, which leaves the delete
    // below to the test.
    distance->setEnabled(false);
    EXPECT_TRUE(stage.world->getAllJoints().empty());
    EXPECT_TRUE(a->getJoints().empty());
    delete distance;
}

TEST_F(PhysicsJointTest, RemovingABodyDestroysItsJoints)
{
    PhysicsJointGear* gear = PhysicsJointGear::create(a, b, 0, 1);
    // Added after the frame, so removeBody meets one built joint and one still pending. It
    // destroys both, and neither pointer may be used afterwards.
    PhysicsJointMotor* pending = PhysicsJointMotor::create(a, b, 1);
    stage.world->addJoint(gear);
    stage.frames(1);
    stage.world->addJoint(pending);
    stage.world->removeBody(a);
    EXPECT_TRUE(stage.world->getAllJoints().empty());
    EXPECT_TRUE(b->getJoints().empty());
    // The next update must find nothing left of the pending joint to build.
    stage.frames(1);
    EXPECT_TRUE(stage.world->getAllJoints().empty());
}

TEST_F(PhysicsJointTest, ABodyDeletesTheJointsLeftWithIt)
{
    PhysicsBody* loose = PhysicsBody::createCircle(1);
    // The joint does not keep its bodies alive: when the loose one dies, it deletes the joint and
    // also takes it off a's list.
    PhysicsJointRatchet* ratchet = PhysicsJointRatchet::create(a, loose, 0, 1);
    stage.world->addJoint(ratchet);
    ratchet->setRatchet(2);
    EXPECT_FLOAT_EQ(ratchet->getRatchet(), 2);
    // The pool held the last reference to the loose body.
    stage.pool.clear();
    EXPECT_TRUE(a->getJoints().empty());
    // The joint was still waiting to be built, so these updates would reach freed memory had it
    // stayed queued.
    stage.frames(2);
    EXPECT_TRUE(stage.world->getAllJoints().empty());
}

} // namespace
