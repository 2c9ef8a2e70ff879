/*
 * Builds small Bullet scenes through the engine's wrappers and checks what comes back from them.
 * The fixture opens a pool, then creates a world with downward gravity and two shapes for the
 * tests to share. Tests make bodies or colliders from those shapes, and where a scene is needed
 * they add them to a world, step it by sixtieths of a second and read positions, callbacks,
 * overlaps or hits. The pool holds what the create functions return, so tests keep raw pointers
 * and release only what they retained themselves.
 */
#include "Physics3DStage.h"

#include "physics3d/Physics3DConstraint.h"
#include "physics3d/Physics3DConversions.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kite;
using kite::test::makeBody;
using kite::test::makeCollider;
using kite::test::near3;
using kite::test::place;
using kite::test::positionOf;
using kite::test::translation;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class Physics3DWorldTest : public ::testing::Test {
protected:
    Physics3DWorldTest() : world(Physics3DWorld::create(Physics3DWorldInfo{false, Vec3(0.0f, -9.8f, 0.0f)})) {}

    // Has to stay the first member: members are initialised in declaration order, and the pool
    // must be open before the world and the shapes are created.
    AutoreleasePool pool;
    Physics3DWorld* world;
    // The extents are half sizes, so the box reaches from -1 to 1 on each axis and its top face
    // lies at y = 1.
    Physics3DShapeObject* unitBox = Physics3DShapeObject::createBox(Vec3(1, 1, 1));
    Physics3DShapeObject* ball = Physics3DShapeObject::createSphere(0.5f);
};

TEST_F(Physics3DWorldTest, GravityComesBackAsSetAndPullsADynamicBodyDown)
{
    ASSERT_NE(world, nullptr);
    EXPECT_TRUE(near3(world->getGravity(), Vec3(0.0f, -9.8f, 0.0f), 0.0f));
    world->setGravity(Vec3(1.0f, 2.0f, -3.0f));
    EXPECT_TRUE(near3(world->getGravity(), Vec3(1.0f, 2.0f, -3.0f), 0.0f));
    world->setGravity(Vec3(0.0f, -9.8f, 0.0f));

    Physics3DRigidBody* body = makeBody(ball, 1.0f, Vec3(0, 10, 0));
    world->addObject(body);
    // Adding a body that is already listed must leave a single entry.
    world->addObject(body);
    EXPECT_EQ(world->getObjects().size(), 1u);
    // Bullet updates velocity before position, so 60 steps fall 9.8 * (60 * 61 / 2) / 3600, about
    // 4.98 rather than 4.9. The tolerance of 0.1 covers that difference.
    for (int i = 0; i < 60; ++i) {
        world->stepSimulate(kFrame);
    }
    // One second of free fall: about g / 2 lower.
    EXPECT_NEAR(positionOf(body).y, 10.0f - 4.9f, 0.1f);
    EXPECT_STREQ(getBulletVersion(), "bullet2.82");
}

TEST_F(Physics3DWorldTest, ATriggerReportsABodyEnteringAndLeavingOnceEach)
{
    struct Case {
        bool trigger;
        int enters;
        int exits;
    };
    // Each case gets a world of its own, so the collider and body of the first cannot overlap
    // those of the second.
    for (const Case c : {Case{true, 1, 1}, Case{false, 0, 0}}) {
        Physics3DWorld* own = Physics3DWorld::create(Physics3DWorldInfo{});
        Physics3DCollider* collider = makeCollider(unitBox, c.trigger);
        std::vector<Physics3DObject*> entered;
        std::vector<Physics3DObject*> left;
        collider->setEnterCallback([&](Physics3DObject* o) { entered.push_back(o); });
        collider->setExitCallback([&](Physics3DObject* o) { left.push_back(o); });
        // Mass 0 makes the body static, so it stays where it is placed. At x = 10 the ball spans
        // 9.5 to 10.5, well clear of the box, which ends at 1.
        Physics3DRigidBody* body = makeBody(ball, 0.0f, Vec3(10, 0, 0));
        own->addObject(collider);
        own->addObject(body);
        own->stepSimulate(kFrame);
        EXPECT_TRUE(entered.empty());

        // The ball now spans 0 to 1 in x, within the box. Staying there for three steps must still
        // give a single enter report.
        place(body, Vec3(0.5f, 0, 0));
        for (int i = 0; i < 3; ++i) {
            own->stepSimulate(kFrame);
        }
        EXPECT_EQ(collider->getGhostObject()->getNumOverlappingObjects(), 1) << "overlaps are kept for every collider";
        place(body, Vec3(10, 0, 0));
        own->stepSimulate(kFrame);
        own->stepSimulate(kFrame);

        EXPECT_EQ(collider->getGhostObject()->getNumOverlappingObjects(), 0);
        // An assertion, because the checks below index the first element.
        ASSERT_EQ(entered.size(), static_cast<std::size_t>(c.enters)) << "trigger " << c.trigger;
        ASSERT_EQ(left.size(), static_cast<std::size_t>(c.exits));
        if (c.trigger) {
            EXPECT_EQ(entered[0], body);
            EXPECT_EQ(left[0], body);
        }
    }
}

TEST_F(Physics3DWorldTest, RaysAndSweepsReportTheClosestHitOrAMiss)
{
    Physics3DRigidBody* box = makeBody(unitBox, 0.0f, Vec3());
    world->addObject(box);

    Physics3DRayHit hit;
    // No step is needed before a query: adding the body is enough for the ray to find it.
    ASSERT_TRUE(world->rayCast(Vec3(0, 10, 0), Vec3(0, -10, 0), &hit));
    EXPECT_EQ(hit.hitObject, box);
    EXPECT_TRUE(near3(hit.hitPosition, Vec3(0, 1, 0)));
    EXPECT_TRUE(near3(hit.hitNormal, Vec3(0, 1, 0)));

    Physics3DRayHit miss;
    miss.hitPosition = Vec3(7, 7, 7);
    // Filled in beforehand, so that the null found after the miss shows the call cleared it.
    miss.hitObject = box;
    EXPECT_FALSE(world->rayCast(Vec3(5, 10, 0), Vec3(5, -10, 0), &miss));
    EXPECT_EQ(miss.hitObject, nullptr);
    EXPECT_TRUE(near3(miss.hitPosition, Vec3(7, 7, 7), 0.0f)) << "a miss leaves the rest as it was";

    Physics3DRayHit swept;
    ASSERT_TRUE(world->sweepShape(ball, translation(Vec3(0, 10, 0)), translation(Vec3(0, -10, 0)), &swept));
    EXPECT_EQ(swept.hitObject, box);
    // This is the point of contact, not the ball's centre, which is at y = 1.5 when its radius of
    // 0.5 meets the top at 1. Bullet finds it by iteration, hence the wider tolerance.
    EXPECT_TRUE(near3(swept.hitPosition, Vec3(0, 1, 0), 1e-3f));
    EXPECT_TRUE(near3(swept.hitNormal, Vec3(0, 1, 0), 1e-3f));
    EXPECT_FALSE(world->sweepShape(ball, translation(Vec3(5, 10, 0)), translation(Vec3(5, -10, 0)), &swept));
    EXPECT_EQ(swept.hitObject, nullptr);
}

TEST_F(Physics3DWorldTest, ACallbackSetOnAListedObjectStartsContactReports)
{
    Physics3DRigidBody* floor = makeBody(unitBox, 0.0f, Vec3());
    // The ball's lowest point is at 1.1, a gap of 0.1 above the floor's top, so the first step
    // runs without contact and before any callback is set.
    Physics3DRigidBody* falling = makeBody(ball, 1.0f, Vec3(0, 1.6f, 0));
    world->addObject(floor);
    world->addObject(falling);
    world->stepSimulate(kFrame);

    std::vector<Physics3DCollisionRecord> records;
    falling->setCollisionCallback([&](const Physics3DCollisionRecord& r) { records.push_back(r); });
    // Falling 0.1 takes about 0.14 seconds, or some nine steps; 120 is only a bound that ends the
    // loop if no report comes.
    for (int i = 0; i < 120 && records.empty(); ++i) {
        world->stepSimulate(kFrame);
    }
    ASSERT_FALSE(records.empty());
    const Physics3DCollisionRecord& record = records.front();
    // Which body comes first in a record is left open, so both orders pass.
    EXPECT_TRUE((record.objectA == floor && record.objectB == falling) ||
                (record.objectA == falling && record.objectB == floor));
    ASSERT_FALSE(record.points.empty());
    // Both contact points lie near y = 1, so their sum is near 2 whichever body is A.
    EXPECT_NEAR(record.points[0].worldPositionOnB.y + record.points[0].worldPositionOnA.y, 2.0f, 0.1f);

    falling->setCollisionCallback(nullptr);
    records.clear();
    world->stepSimulate(kFrame);
    EXPECT_TRUE(records.empty()) << "clearing it stops the reports";
}

TEST_F(Physics3DWorldTest, ConstraintsAreListedOnBothBodiesUntilRemoved)
{
    Physics3DRigidBody* a = makeBody(ball, 1.0f, Vec3(0, 0, 0));
    Physics3DRigidBody* b = makeBody(ball, 1.0f, Vec3(2, 0, 0));
    world->addObject(a);
    world->addObject(b);
    // The pivots are local to each body: 0 + 1 and 2 - 1 both give x = 1, so the joint starts out
    // satisfied.
    Physics3DConstraintObject* joint =
        Physics3DConstraintObject::createPointToPoint(a, b, Vec3(1, 0, 0), Vec3(-1, 0, 0));
    world->addConstraint(joint);
    EXPECT_EQ(a->getConstraintCount(), 1u);
    EXPECT_EQ(b->getConstraintCount(), 1u);
    world->removeConstraint(joint);
    EXPECT_EQ(a->getConstraintCount(), 0u);
    EXPECT_EQ(b->getConstraintCount(), 0u);

    // The form with one body ties it to a fixed point of the world, so only that body's count is
    // affected.
    world->addConstraint(Physics3DConstraintObject::createPointToPoint(a, Vec3()));
    world->removeAllConstraints();
    EXPECT_EQ(a->getConstraintCount(), 0u);
    world->addConstraint(joint);
    // The world goes first; bodies kept elsewhere, listed or taken out with
    // their constraint, outlive it without reaching it.
    a->retain();
    b->retain();
    // Removal does not make the body forget its world, so the world's end has to clear the pointer
    // of an unlisted body too.
    world->removeObject(b);
    EXPECT_EQ(b->getPhysicsWorld(), world);
    // Clearing the pool ends the world, so the fixture's pointer is dropped first.
    world = nullptr;
    pool.clear();
    EXPECT_EQ(a->getPhysicsWorld(), nullptr);
    EXPECT_EQ(b->getPhysicsWorld(), nullptr);
    EXPECT_EQ(a->getConstraintCount(), 0u);
    a->release();
    b->release();
}

TEST_F(Physics3DWorldTest, DebugDrawingKeepsOneDrawerAcrossToggles)
{
    EXPECT_FALSE(world->isDebugDrawEnabled());
    world->setDebugDrawEnabled(true);
    Physics3DDebugDrawer* drawer = world->getDebugDrawer();
    ASSERT_NE(drawer, nullptr);
    EXPECT_TRUE(world->isDebugDrawEnabled());
    world->setDebugDrawEnabled(false);
    EXPECT_FALSE(world->isDebugDrawEnabled());
    world->setDebugDrawEnabled(true);
    // The same address shows that switching off keeps the drawer, so a pointer obtained earlier
    // stays usable.
    EXPECT_EQ(world->getDebugDrawer(), drawer);
}

TEST_F(Physics3DWorldTest, BodyForwardersReachBullet)
{
    Physics3DRigidBody* body = makeBody(ball, 2.0f, Vec3());
    EXPECT_FLOAT_EQ(body->getInvMass(), 0.5f);
    // One number sets the factor of all three axes.
    body->setAngularFactor(0.5f);
    EXPECT_TRUE(near3(body->getAngularFactor(), Vec3(0.5f, 0.5f, 0.5f), 0.0f));
    body->setKinematic(true);
    EXPECT_TRUE(body->isKinematic());
    body->setKinematic(false);
    EXPECT_FALSE(body->isKinematic());
    body->setLinearVelocity(Vec3(1, 2, 3));
    EXPECT_TRUE(near3(body->getLinearVelocity(), Vec3(1, 2, 3), 0.0f));
    // A shape is required: without one, create returns null for bodies and colliders alike.
    Physics3DRigidBodyInfo shapeless;
    EXPECT_EQ(Physics3DRigidBody::create(shapeless), nullptr);
    EXPECT_EQ(Physics3DCollider::create(Physics3DColliderInfo{}), nullptr);
}

TEST_F(Physics3DWorldTest, BodiesAndCollidersSetTheSurfaceOfTheirOwnBulletObject)
{
    Physics3DRigidBody* body = makeBody(ball, 1.0f, Vec3());
    Physics3DCollider* collider = makeCollider(unitBox, false);
    for (auto [object, bullet] :
         {std::pair<Physics3DObject*, const btCollisionObject*>{body, body->getBtBody()},
          std::pair<Physics3DObject*, const btCollisionObject*>{collider, collider->getGhostObject()}}) {
        // The six values differ, so a setter that wrote to another's field would show.
        object->setFriction(0.25f);
        object->setRollingFriction(0.125f);
        object->setRestitution(0.75f);
        object->setHitFraction(0.5f);
        object->setCcdSweptSphereRadius(0.2f);
        object->setCcdMotionThreshold(0.3f);
        // Read from the Bullet object itself, so a value stored only in the wrapper would fail.
        // Exact comparison holds because the floats are stored unchanged.
        EXPECT_EQ(bullet->getFriction(), 0.25f);
        EXPECT_EQ(bullet->getRollingFriction(), 0.125f);
        EXPECT_EQ(bullet->getRestitution(), 0.75f);
        EXPECT_EQ(bullet->getHitFraction(), 0.5f);
        EXPECT_EQ(bullet->getCcdSweptSphereRadius(), 0.2f);
        EXPECT_EQ(bullet->getCcdMotionThreshold(), 0.3f);
        EXPECT_EQ(object->getRestitution(), 0.75f);
    }
}

} // namespace
