/*
 * Throws two circles at each other and checks which contact callbacks run and whether the pair
 * bounces. The fixture places the balls, then a case sets masks and adds its listeners or joint
 * before it steps any frames, because the touch comes early. The centres start 60 apart with radii
 * of 10, so the gap of 40 closes at 600 a second in about 4 frames. Afterwards the sign of a
 * ball's velocity, or the order of the two positions, tells a bounce from a pass.
 */
#include "PhysicsStage.h"

#include "physics/EventListenerPhysicsContact.h"
#include "physics/PhysicsContact.h"
#include "physics/PhysicsJoints.h"
#include "physics/PhysicsShapes.h"

#include <gtest/gtest.h>

#include <string>

using namespace kite;

namespace {

// Two balls thrown at each other along the x axis without gravity.
class PhysicsContactTest : public ::testing::Test {
protected:
    PhysicsContactTest()
    {
        stage.world->setGravity(Vec2::ZERO);
        left = PhysicsBody::createCircle(10);
        right = PhysicsBody::createCircle(10);
        stage.place(left, Vec2(100, 100));
        stage.place(right, Vec2(160, 100));
        left->setVelocity(Vec2(300, 0));
        right->setVelocity(Vec2(-300, 0));
    }

    // Counts every stage of every contact heard by a listener for all.
    EventListenerPhysicsContact* countEvents()
    {
        // The callbacks are set before the listener is added, since a listener without any is not
        // available.
        EventListenerPhysicsContact* listener = EventListenerPhysicsContact::create();
        listener->onContactBegin = [this](PhysicsContact& contact) {
            ++begins;
            EXPECT_EQ(contact.getWorld(), stage.world);
            EXPECT_NE(contact.getContactData(), nullptr);
            return true;
        };
        listener->onContactPreSolve = [this](PhysicsContact&, PhysicsContactPreSolve&) {
            ++preSolves;
            return true;
        };
        listener->onContactPostSolve = [this](PhysicsContact&, const PhysicsContactPostSolve&) { ++postSolves; };
        listener->onContactSeparate = [this](PhysicsContact&) { ++separates; };
        stage.listen(listener);
        return listener;
    }

    // Whether the balls bounced off each other within a second.
    bool collided() { return left->getVelocity().x < 0; }

    // Gives both balls the same filter, so category against mask comes out alike in both
    // directions. -1 has every bit set and 0 has none; group 0 leaves the decision to the masks.
    void setMasks(int category, int collision, int contactTest, int group)
    {
        for (PhysicsBody* body : {left, right}) {
            body->setCategoryBitmask(category);
            body->setCollisionBitmask(collision);
            body->setContactTestBitmask(contactTest);
            body->setGroup(group);
        }
    }

    PhysicsStage stage;
    PhysicsBody* left = nullptr;
    PhysicsBody* right = nullptr;
    int begins = 0;
    int preSolves = 0;
    int postSolves = 0;
    int separates = 0;
};

// The four numbers are set on both balls and the three flags are what must then be seen. begins
// and solves are separate because a touch can be heard without being resolved.
struct FilterCase {
    const char* name;
    int category;
    int collision;
    int contactTest;
    int group;
    bool collides;
    bool begins;
    bool solves;
};

TEST_F(PhysicsContactTest, MasksAndGroupsDecideCollisionAndNotification)
{
    // In the last row category 1 and contact test 2 share no bit (1 & 2 is 0), so nothing is
    // heard, while 1 & -1 is 1 and the balls still bounce. Group 5 overrides a collision mask of
    // 0, and group -5 overrides masks of -1.
    const FilterCase cases[] = {
        {"default masks collide silently", -1, -1, 0, 0, true, false, false},
        {"contact-test masks make them heard", -1, -1, -1, 0, true, true, true},
        {"a shared positive group collides whatever the masks", -1, 0, -1, 5, true, true, true},
        {"a shared negative group never meets", -1, -1, -1, -5, false, false, false},
        {"masks forbid, contact tests still hear begin", -1, 0, -1, 0, false, true, false},
        {"one-sided contact test is not heard", 1, -1, 2, 0, true, false, false},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A stage for each row keeps bodies and listeners of one row out of the next. The
        // fixture's own balls are not stepped in this test.
        PhysicsStage fresh;
        fresh.world->setGravity(Vec2::ZERO);
        PhysicsBody* a = PhysicsBody::createCircle(10);
        PhysicsBody* b = PhysicsBody::createCircle(10);
        fresh.place(a, Vec2(100, 100));
        fresh.place(b, Vec2(160, 100));
        a->setVelocity(Vec2(300, 0));
        b->setVelocity(Vec2(-300, 0));
        for (PhysicsBody* body : {a, b}) {
            body->setCategoryBitmask(c.category);
            body->setCollisionBitmask(c.collision);
            body->setContactTestBitmask(c.contactTest);
            body->setGroup(c.group);
        }
        int begun = 0;
        int solved = 0;
        int separated = 0;
        EventListenerPhysicsContact* listener = EventListenerPhysicsContact::create();
        // Counts and accepts at once: the raised count is above 0, so the result is true.
        // Returning false would refuse the contact and upset the collides column.
        listener->onContactBegin = [&](PhysicsContact&) { return ++begun > 0; };
        listener->onContactPreSolve = [&](PhysicsContact&, PhysicsContactPreSolve&) { return ++solved > 0; };
        listener->onContactSeparate = [&](PhysicsContact&) { ++separated; };
        fresh.listen(listener);
        fresh.frames(60);
        EXPECT_EQ(a->getVelocity().x < 0, c.collides);
        EXPECT_EQ(begun > 0, c.begins);
        EXPECT_EQ(solved > 0, c.solves);
        // Separation goes with begin, not with solving: where the masks forbid the collision, the
        // balls pass through each other and still separate.
        EXPECT_EQ(separated > 0, c.begins);
    }
}

TEST_F(PhysicsContactTest, EveryStageOfAHeardContactIsDispatched)
{
    setMasks(-1, -1, -1, 0);
    countEvents();
    stage.frames(60);
    EXPECT_TRUE(collided());
    // Begin and separate come once for a touch, but the solve callbacks can repeat for each step
    // it lasts, hence only lower bounds for those.
    EXPECT_EQ(begins, 1);
    EXPECT_GE(preSolves, 1);
    EXPECT_GE(postSolves, 1);
    EXPECT_EQ(separates, 1);
}

TEST_F(PhysicsContactTest, ABodyListenerHearsThePairInEitherOrder)
{
    setMasks(-1, -1, -1, 0);
    int heard = 0;
    // One listener names the pair as (left, right), the other as (right, left). A single touch
    // must reach both, which makes 2.
    for (auto [a, b] : {std::pair{left, right}, std::pair{right, left}}) {
        EventListenerPhysicsContactWithBodies* listener = EventListenerPhysicsContactWithBodies::create(a, b);
        listener->onContactBegin = [&](PhysicsContact&) { return ++heard > 0; };
        stage.listen(listener);
    }
    PhysicsBody* stranger = PhysicsBody::createCircle(1);
    // Shares left with the real pair, so matching on just one of the two bodies would call it and
    // fail the test.
    EventListenerPhysicsContactWithBodies* other = EventListenerPhysicsContactWithBodies::create(left, stranger);
    other->onContactBegin = [&](PhysicsContact&) {
        ADD_FAILURE() << "heard a pair it does not name";
        return true;
    };
    stage.listen(other);
    stage.frames(60);
    EXPECT_EQ(heard, 2);
}

TEST_F(PhysicsContactTest, TheLastListenerCalledDecidesTheCollision)
{
    setMasks(-1, -1, -1, 0);
    EventListenerPhysicsContact* refusing = EventListenerPhysicsContact::create();
    refusing->onContactBegin = [](PhysicsContact&) { return false; };
    stage.listen(refusing, 1);
    EventListenerPhysicsContact* later = EventListenerPhysicsContact::create();
    // This listener has no begin callback, yet being called after the refusing one it restores the
    // collision. The empty separate callback is there only to make it available.
    later->onContactSeparate = [](PhysicsContact&) {};
    stage.listen(later, 2);
    stage.frames(60);
    EXPECT_TRUE(collided());
}

TEST_F(PhysicsContactTest, ARefusedBeginLetsThePairPassThrough)
{
    setMasks(-1, -1, -1, 0);
    // Group 0 is what setMasks gave both balls, so this listener hears their contact.
    EventListenerPhysicsContactWithGroup* listener = EventListenerPhysicsContactWithGroup::create(0);
    listener->onContactBegin = [](PhysicsContact&) { return false; };
    stage.listen(listener);
    // The clone has to carry the callback over, or it would be as unavailable as the bare listener
    // checked below.
    EventListenerPhysicsContact* clone = listener->clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->checkAvailable());
    EXPECT_FALSE(EventListenerPhysicsContact::create()->checkAvailable());
    stage.frames(60);
    EXPECT_FALSE(collided());
    // Unhindered for a second, left ends near 400 and right near -140, so they have changed sides.
    EXPECT_GT(left->getPosition().x, right->getPosition().x);
}

TEST_F(PhysicsContactTest, AJointWithCollisionOffSilencesThePairOnceSetUp)
{
    setMasks(-1, -1, -1, 0);
    countEvents();
    // A rotary limit constrains angles only, so it does not itself keep the balls from meeting or
    // passing. It is built in the first frames, before the gap has closed.
    PhysicsJointRotaryLimit* joint = PhysicsJointRotaryLimit::create(left, right, -100, 100);
    joint->setCollisionEnabled(false);
    stage.world->addJoint(joint);
    stage.frames(60);
    EXPECT_FALSE(collided());
    EXPECT_EQ(begins, 0);
    EXPECT_EQ(separates, 0);
}

TEST_F(PhysicsContactTest, PreSolveChangesThisStepsSolution)
{
    setMasks(-1, -1, -1, 0);
    EventListenerPhysicsContact* listener = EventListenerPhysicsContact::create();
    // Stays -1 if the callback does not run, which the check for 0.25 would catch.
    float seenRestitution = -1;
    listener->onContactPreSolve = [&](PhysicsContact& contact, PhysicsContactPreSolve& solve) {
        // A negative restitution is refused, so the getter still answers the pair's own 0.25.
        solve.setRestitution(-3);
        seenRestitution = solve.getRestitution();
        solve.setRestitution(1);
        EXPECT_GE(contact.getContactData()->count, 1);
        return true;
    };
    stage.listen(listener);
    stage.frames(60);
    EXPECT_FLOAT_EQ(seenRestitution, 0.25f);
    // With restitution 1 and equal masses the balls swap velocities, giving -300. The pair's own
    // 0.25 would have left about -75.
    EXPECT_NEAR(left->getVelocity().x, -300, 5);
}

} // namespace
