#include "../../support/LoggedLines.h"
#include "../../support/OwnProcess.h"
#include "PhysicsStage.h"

#include "console/Log.h"
#include "physics/EventListenerPhysicsContact.h"
#include "physics/PhysicsContact.h"
#include "physics/PhysicsJoints.h"
#include "physics/PhysicsShapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

// What a game on the engine may do wrongly or in an awkward order: each case
// must leave the library intact (no Chipmunk abort, no freed memory reached
// under ASan) and the world still simulating. The cases that would abort the
// process run in a process of their own.

using namespace kite;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kFrame = 1.0f / 60.0f;

class Misuse {
public:
    Misuse()
    {
        ball = PhysicsBody::createCircle(5);
        stage.place(ball, Vec2(100, 300));
        other = PhysicsBody::createCircle(5);
        stage.place(other, Vec2(140, 300));
        // One step without gravity puts the shapes where queries find them.
        stage.world->setGravity(Vec2::ZERO);
        stage.frames(1);
        stage.world->setGravity(Vec2(0, -100));
    }

    // The removal a contact callback asks for: the space is locked, so the
    // body leaves the world at once but the space only later.
    void removeWhileLocked(PhysicsBody* body)
    {
        stage.world->queryPoint(
            [body](PhysicsWorld& world, PhysicsShape&, void*) {
                world.removeBody(body);
                return false;
            },
            body->getPosition(), nullptr);
        ASSERT_EQ(body->getWorld(), nullptr);
        ASSERT_TRUE(stage.inSpace(body));
    }

    // The library time stepped, read off the ball falling from rest under
    // gravity 100.
    float steppedTime() const { return -ball->getVelocity().y / 100.0f; }

    // A value the interface refuses leaves the ball as it was: it goes on
    // falling, finite, from where it was.
    void expectRefusedAndStillSimulating(const Vec2& position, const Vec2& velocity)
    {
        EXPECT_EQ(ball->getPosition(), position);
        EXPECT_EQ(ball->getVelocity(), velocity);
        expectStillSimulating();
    }

    // Runs change on the ball, which must refuse it.
    void refuse(const std::function<void(PhysicsBody*)>& change)
    {
        const Vec2 position = ball->getPosition();
        const Vec2 velocity = ball->getVelocity();
        change(ball);
        expectRefusedAndStillSimulating(position, velocity);
    }

    // Runs change on the ball's node; the body keeps its last good pose and
    // the node follows it back after the frame.
    void refuseOnTheNode(const std::function<void(Node*)>& change)
    {
        const Vec2 position = ball->getPosition();
        const float rotation = ball->getRotation();
        change(ball->getNode());
        stage.frames(1);
        EXPECT_NEAR(ball->getPosition().x, position.x, 1e-3f);
        EXPECT_EQ(ball->getRotation(), rotation);
        EXPECT_TRUE(std::isfinite(ball->getNode()->getPositionX()));
        EXPECT_TRUE(std::isfinite(ball->getNode()->getRotation()));
        expectStillSimulating();
    }

    // A body of infinite mass, placed in the scene, is simulated: pushed, it
    // does not move.
    void expectImmovable(PhysicsBody* body)
    {
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->getMass(), FLT_MAX);
        body->setGravityEnable(false);
        stage.place(body, Vec2(300, 300));
        body->applyImpulse(Vec2(1000, 0));
        stage.frames(2);
        EXPECT_NEAR(body->getPosition().x, 300.0f, 1e-3f);
        expectStillSimulating();
    }

    // What the callback does while the world holds the space locked.
    void whileLocked(const std::function<void(PhysicsWorld&)>& action)
    {
        stage.world->queryPoint(
            [&action](PhysicsWorld& world, PhysicsShape&, void*) {
                action(world);
                return false;
            },
            ball->getPosition(), nullptr);
    }

    // The world still simulates: normal frames move the ball further.
    void expectStillSimulating()
    {
        const float before = steppedTime();
        stage.frames(3);
        EXPECT_TRUE(std::isfinite(ball->getPosition().x) && std::isfinite(ball->getPosition().y));
        EXPECT_GT(steppedTime(), before);
    }

    // The ball and the other body joined, the joint built by one frame.
    template <typename Joint>
    Joint* built(Joint* joint)
    {
        stage.world->addJoint(joint);
        stage.frames(1);
        return joint;
    }

    // An edge just under the ball, and a listener hearing every contact,
    // its callbacks set by the case; the ball falls onto the edge.
    EventListenerPhysicsContact* onThePaddle()
    {
        paddle = PhysicsBody::createEdgeSegment(Vec2(0, 0), Vec2(400, 0));
        stage.place(paddle, Vec2(0, 290));
        for (PhysicsBody* body : {ball, other, paddle}) {
            body->setContactTestBitmask(-1);
        }
        EventListenerPhysicsContact* listener = EventListenerPhysicsContact::create();
        // Set before the listener is added, which it needs one for.
        listener->onContactBegin = [this](PhysicsContact&) { return touched = true; };
        stage.listen(listener);
        return listener;
    }

    // Frames until the ball has touched the paddle, within a bound.
    void untilTouching()
    {
        for (int frame = 0; frame < 600 && !touched; ++frame) {
            stage.frames(1);
        }
        ASSERT_TRUE(touched);
    }

    bool logged(const std::string& part) const
    {
        return std::any_of(kite::test::loggedLines.begin(), kite::test::loggedLines.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }

    PhysicsStage stage;
    PhysicsBody* ball = nullptr;
    PhysicsBody* other = nullptr;
    PhysicsBody* paddle = nullptr;
    bool touched = false;
};

// What a separate handler of the game does: "remove whatever leaves the
// paddle", both nodes of the pair.
void removeBothNodes(PhysicsContact& contact)
{
    for (PhysicsShape* shape : {contact.getShapeA(), contact.getShapeB()}) {
        if (shape->getBody() && shape->getBody()->getNode()) {
            shape->getBody()->getNode()->removeFromParent();
        }
    }
}

// A joint of every kind between a and b, one per create.
std::vector<PhysicsJoint*> everyJointKind(PhysicsBody* a, PhysicsBody* b)
{
    const Vec2 o = Vec2::ZERO;
    return {
        PhysicsJointFixed::create(a, b, o),           PhysicsJointPin::create(a, b, o),
        PhysicsJointPin::create(a, b, o, o),          PhysicsJointLimit::create(a, b, o, o, 0, 1),
        PhysicsJointLimit::create(a, b, o, o),        PhysicsJointDistance::create(a, b, o, o),
        PhysicsJointSpring::create(a, b, o, o, 1, 1), PhysicsJointGroove::create(a, b, o, Vec2(1, 0), o),
        PhysicsJointRotarySpring::create(a, b, 1, 1), PhysicsJointRotaryLimit::create(a, b, 0, 1),
        PhysicsJointRotaryLimit::create(a, b),        PhysicsJointRatchet::create(a, b, 0, 1),
        PhysicsJointGear::create(a, b, 0, 1),         PhysicsJointMotor::create(a, b, 1),
    };
}

// Each case runs in a process of its own: a guard lost in one aborts or
// crashes only its own case, and every later case still runs and reports.
struct MisuseCase {
    const char* name;
    std::function<void(Misuse&)> run;
};

using MakeJoint = std::function<PhysicsJoint*(PhysicsBody* a, PhysicsBody* b)>;

// A create given a value that is not finite (or a gear ratio of 0) gives no
// joint; one it gave anyway is put in the world, which must step on.
MisuseCase refusedAtCreate(const char* name, MakeJoint make)
{
    return {name, [make](Misuse& m) {
                PhysicsJoint* joint = make(m.ball, m.other);
                EXPECT_EQ(joint, nullptr);
                if (joint) {
                    m.stage.world->addJoint(joint);
                }
                m.expectStillSimulating();
            }};
}

// A joint built by a frame (or still pending) given a value that is not
// finite: the setter refuses it, the getter answers the value before, and
// the world steps on with the bodies where they were.
template <typename Joint>
MisuseCase refusedByASetter(const char* name, std::function<Joint*(PhysicsBody*, PhysicsBody*)> make,
                            std::function<void(Joint&)> change, std::function<float(const Joint&)> read,
                            bool pending = false)
{
    return {name, [=](Misuse& m) {
                Joint* joint = make(m.ball, m.other);
                ASSERT_NE(joint, nullptr);
                m.stage.world->addJoint(joint);
                if (!pending) {
                    m.stage.frames(1);
                }
                const float before = read(*joint);
                change(*joint);
                EXPECT_EQ(read(*joint), before);
                m.expectStillSimulating();
                m.stage.frames(60);
                EXPECT_LT(m.ball->getPosition().distance(Vec2(100, 300)), 1000.0f);
            }};
}

// Two bodies neither of which moves: the world refuses the joint when it
// would build it, and deletes it.
MisuseCase refusedBetweenStillBodies(const char* name, PhysicsBody* (*makeBody)(), MakeJoint make)
{
    return {name, [=](Misuse& m) {
                PhysicsBody* a = makeBody();
                PhysicsBody* b = makeBody();
                m.stage.place(a, Vec2(300, 100));
                m.stage.place(b, Vec2(340, 100));
                m.stage.world->addJoint(make(a, b));
                m.expectStillSimulating();
                EXPECT_TRUE(m.stage.world->getAllJoints().empty());
                EXPECT_TRUE(a->getJoints().empty());
                EXPECT_TRUE(b->getJoints().empty());
            }};
}

PhysicsBody* kinematicCircle()
{
    PhysicsBody* body = PhysicsBody::createCircle(5);
    body->setDynamic(false);
    return body;
}

PhysicsBody* edgeSegment() { return PhysicsBody::createEdgeSegment(Vec2(0, 0), Vec2(20, 0)); }

// The case a separate handler meets when the pair separates because the
// ball's node goes: the handler removes both nodes, from within the walk
// that removes the first.
MisuseCase separatingByRemoval(const char* name, std::function<void(Misuse&)> remove)
{
    return {name, [remove](Misuse& m) {
                EventListenerPhysicsContact* listener = m.onThePaddle();
                int separations = 0;
                listener->onContactSeparate = [&separations](PhysicsContact& contact) {
                    ++separations;
                    removeBothNodes(contact);
                };
                m.untilTouching();
                Node* paddleNode = m.paddle->getNode();
                paddleNode->retain();
                // As in a game's later frame, the scene's tree alone holds
                // the ball's node and body.
                m.stage.pool.clear();
                remove(m);
                if (m.stage.scene) {
                    m.stage.frames(1);
                    EXPECT_GE(separations, 1);
                    EXPECT_EQ(paddleNode->getParent(), nullptr) << "the handler ran and removed the paddle";
                }
                paddleNode->release();
            }};
}

PhysicsJointSpring* aSpring(PhysicsBody* a, PhysicsBody* b)
{
    return PhysicsJointSpring::create(a, b, Vec2::ZERO, Vec2::ZERO, 10, 1);
}

const MisuseCase kMisuses[] = {
    // A body removed while the space is locked leaves the space whatever
    // comes first.
    {"RemovedWhileLockedThenTheNextUpdate",
     [](Misuse& m) {
         m.removeWhileLocked(m.ball);
         m.stage.frames(1);
         EXPECT_FALSE(m.stage.inSpace(m.ball));
     }},
    {"RemovedByABeginContactThenTheSceneEnds",
     [](Misuse& m) {
         PhysicsBody* ground = PhysicsBody::createEdgeSegment(Vec2(0, 0), Vec2(400, 0));
         m.stage.place(ground, Vec2(0, 280));
         m.ball->setContactTestBitmask(-1);
         ground->setContactTestBitmask(-1);
         bool touched = false;
         EventListenerPhysicsContact* listener = EventListenerPhysicsContact::create();
         listener->onContactBegin = [&](PhysicsContact&) {
             touched = true;
             m.stage.world->removeBody(m.ball);
             return true;
         };
         m.stage.listen(listener);
         for (int frame = 0; frame < 600 && !touched; ++frame) {
             m.stage.frames(1);
         }
         ASSERT_TRUE(touched);
         ASSERT_TRUE(m.stage.inSpace(m.ball));
         m.ball->retain();
         m.stage.endScene();
         EXPECT_EQ(cpBodyGetSpace(m.ball->getChipmunkBody()), nullptr);
         m.ball->release();
     }},
    {"RemovedWhileLockedThenTheWorldGoes",
     [](Misuse& m) {
         m.removeWhileLocked(m.ball);
         m.ball->retain();
         m.stage.endScene();
         EXPECT_EQ(cpBodyGetSpace(m.ball->getChipmunkBody()), nullptr);
         m.ball->release();
     }},
    {"RemovedWhileLockedThenItsShapesGo",
     [](Misuse& m) {
         m.removeWhileLocked(m.ball);
         PhysicsShape* shape = m.ball->getShapes().front();
         shape->retain();
         m.ball->removeAllShapes();
         EXPECT_FALSE(m.stage.inSpace(shape));
         EXPECT_FALSE(m.stage.inSpace(m.ball));
         shape->release();
         m.stage.frames(1);
     }},
    {"RemovedWhileLockedThenItsShapeMovesToAnotherBody",
     [](Misuse& m) {
         m.removeWhileLocked(m.ball);
         PhysicsShape* shape = m.ball->getShapes().front();
         m.other->addShape(shape);
         EXPECT_EQ(shape->getBody(), m.other);
         EXPECT_FALSE(m.stage.inSpace(m.ball));
         m.stage.frames(1);
         EXPECT_TRUE(m.stage.inSpace(shape));
     }},
    {"RemovedWhileLockedThenAnotherWorldTakesIt",
     [](Misuse& m) {
         m.removeWhileLocked(m.ball);
         PhysicsWorld* second = Scene::createWithPhysics()->getPhysicsWorld();
         second->addBody(m.ball);
         second->update(kFrame);
         EXPECT_FALSE(m.stage.inSpace(m.ball));
         EXPECT_EQ(cpBodyGetSpace(m.ball->getChipmunkBody()), second->getChipmunkSpace());
         m.stage.frames(1);
     }},
    // A joint of a body with itself is refused, of every kind.
    {"AJointOfABodyWithItself",
     [](Misuse& m) {
         PhysicsBody* b = m.ball;
         for (const PhysicsJoint* joint : everyJointKind(b, b)) {
             EXPECT_EQ(joint, nullptr);
         }
         EXPECT_TRUE(b->getJoints().empty());
         m.stage.world->removeBody(b);
         EXPECT_FALSE(m.stage.inSpace(b));
     }},
    // A joint is in the world's list once, however often it is added.
    {"AJointAddedAgainAfterAnUpdate",
     [](Misuse& m) {
         PhysicsJoint* joint = PhysicsJointPin::create(m.ball, m.other, Vec2(120, 300));
         m.stage.world->addJoint(joint);
         m.stage.frames(1);
         m.stage.world->addJoint(joint);
         m.stage.frames(1);
         EXPECT_EQ(m.stage.world->getAllJoints().size(), 1u);
         EXPECT_EQ(m.ball->getJoints().size(), 1u);
         m.stage.world->removeAllJoints(true);
         EXPECT_TRUE(m.stage.world->getAllJoints().empty());
         EXPECT_TRUE(m.ball->getJoints().empty());
     }},
    {"AJointAddedThenEnabledAfterAnUpdate",
     [](Misuse& m) {
         PhysicsJoint* joint = PhysicsJointPin::create(m.ball, m.other, Vec2(120, 300));
         m.stage.world->addJoint(joint);
         m.stage.frames(1);
         joint->setEnabled(true);
         m.stage.frames(1);
         EXPECT_EQ(m.stage.world->getAllJoints().size(), 1u);
         m.stage.world->removeAllJoints(true);
         EXPECT_TRUE(m.stage.world->getAllJoints().empty());
     }},
    {"AJointRemovedWhileLockedAndAgainAfter",
     [](Misuse& m) {
         PhysicsJoint* joint = PhysicsJointPin::create(m.ball, m.other, Vec2(120, 300));
         m.stage.world->addJoint(joint);
         m.stage.frames(1);
         m.stage.world->queryPoint(
             [joint](PhysicsWorld& world, PhysicsShape&, void*) {
                 world.removeJoint(joint, true);
                 return false;
             },
             m.ball->getPosition(), nullptr);
         EXPECT_EQ(m.stage.world->getAllJoints().size(), 1u);
         m.stage.world->removeJoint(joint, true);
         EXPECT_TRUE(m.stage.world->getAllJoints().empty());
         m.stage.frames(1);
         EXPECT_TRUE(m.ball->getJoints().empty());
     }},
    // Values that are not finite never reach the library, which would
    // abort: the body or world keeps its last good value.
    {"AVelocityOfNaN", [](Misuse& m) { m.refuse([](PhysicsBody* b) { b->setVelocity(Vec2(kNaN, 0)); }); }},
    {"AnAngularVelocityOfInfinity",
     [](Misuse& m) { m.refuse([](PhysicsBody* b) { b->setAngularVelocity(kInfinity); }); }},
    {"AnImpulseOfInfinity", [](Misuse& m) { m.refuse([](PhysicsBody* b) { b->applyImpulse(Vec2(0, kInfinity)); }); }},
    {"AnImpulseAtAnOffsetOfNaN",
     [](Misuse& m) { m.refuse([](PhysicsBody* b) { b->applyImpulse(Vec2(1, 0), Vec2(kNaN, 0)); }); }},
    {"AForceOfNaN", [](Misuse& m) { m.refuse([](PhysicsBody* b) { b->applyForce(Vec2(kNaN, kNaN)); }); }},
    {"ATorqueOfNaN", [](Misuse& m) { m.refuse([](PhysicsBody* b) { b->applyTorque(kNaN); }); }},
    {"ALinearDampingOfNaN", [](Misuse& m) { m.refuse([](PhysicsBody* b) { b->setLinearDamping(kNaN); }); }},
    {"AVelocityLimitOfNaN",
     [](Misuse& m) {
         m.refuse([](PhysicsBody* b) { b->setVelocityLimit(kNaN); });
         EXPECT_EQ(m.ball->getVelocityLimit(), FLT_MAX);
     }},
    {"ANegativeAngularVelocityLimit",
     [](Misuse& m) {
         m.refuse([](PhysicsBody* b) { b->setAngularVelocityLimit(-1.0f); });
         EXPECT_EQ(m.ball->getAngularVelocityLimit(), FLT_MAX);
     }},
    {"ABodyPositionOfNaN", [](Misuse& m) { m.refuse([](PhysicsBody* b) { b->setPosition(kNaN, 0); }); }},
    {"ANodePositionOfNaN", [](Misuse& m) { m.refuseOnTheNode([](Node* n) { n->setPosition(Vec2(kNaN, 300)); }); }},
    {"ANodeRotationOfInfinity", [](Misuse& m) { m.refuseOnTheNode([](Node* n) { n->setRotation(kInfinity); }); }},
    {"AGravityOfNaN",
     [](Misuse& m) {
         m.stage.world->setGravity(Vec2(0, kNaN));
         EXPECT_EQ(m.stage.world->getGravity(), Vec2(0, -100));
         m.expectStillSimulating();
     }},
    // Infinite masses are FLT_MAX, the engine's infinity, however they come.
    {"ABodyMadeWithAnInfiniteMass", [](Misuse& m) { m.expectImmovable(PhysicsBody::create(kInfinity)); }},
    {"ABodyGivenAnInfiniteMass",
     [](Misuse& m) {
         PhysicsBody* body = PhysicsBody::createCircle(5);
         body->setMass(kInfinity);
         m.expectImmovable(body);
     }},
    {"ACircleTooBigForAFloatMass", [](Misuse& m) { m.expectImmovable(PhysicsBody::createCircle(1e20f)); }},
    {"ACircleOfInfiniteDensity",
     [](Misuse& m) { m.expectImmovable(PhysicsBody::createCircle(5, PhysicsMaterial{kInfinity, 0.5f, 0.5f})); }},
    // Null where an object is needed, and geometry the library cannot
    // build, are refused.
    {"AJointWithANullBody",
     [](Misuse& m) {
         PhysicsBody* b = m.ball;
         for (const PhysicsJoint* joint : everyJointKind(b, nullptr)) {
             EXPECT_EQ(joint, nullptr);
         }
         for (const PhysicsJoint* joint : everyJointKind(nullptr, b)) {
             EXPECT_EQ(joint, nullptr);
         }
         EXPECT_TRUE(b->getJoints().empty());
         m.expectStillSimulating();
     }},
    {"AFixedJointToABodyOnNoNode",
     [](Misuse& m) {
         PhysicsBody* loose = PhysicsBody::createCircle(5);
         m.stage.world->addBody(loose);
         m.stage.world->addJoint(PhysicsJointFixed::create(m.ball, loose, Vec2(120, 300)));
         m.stage.frames(1);
         EXPECT_TRUE(m.stage.world->getAllJoints().empty());
         EXPECT_TRUE(m.ball->getJoints().empty());
         m.expectStillSimulating();
     }},
    {"AnEdgePolygonFromNoPoints", [](Misuse&) { EXPECT_EQ(PhysicsShapeEdgePolygon::create(nullptr, 4), nullptr); }},
    {"AnEdgeChainFromNoPoints", [](Misuse&) { EXPECT_EQ(PhysicsShapeEdgeChain::create(nullptr, 3), nullptr); }},
    {"AnEdgeSegmentToInfinity",
     [](Misuse&) { EXPECT_EQ(PhysicsShapeEdgeSegment::create(Vec2(0, 0), Vec2(kInfinity, 0)), nullptr); }},
    {"APolygonWithAPointOfNaN",
     [](Misuse&) {
         const Vec2 points[] = {Vec2(0, 0), Vec2(10, 0), Vec2(kNaN, 10)};
         EXPECT_EQ(PhysicsShapePolygon::create(points, 3), nullptr);
     }},
    {"ABoxOfInfiniteWidth", [](Misuse&) { EXPECT_EQ(PhysicsShapeBox::create(Size(kInfinity, 10)), nullptr); }},
    {"ACircleOfRadiusZero", [](Misuse&) { EXPECT_EQ(PhysicsShapeCircle::create(0.0f), nullptr); }},
    {"ACircleOfNegativeRadius", [](Misuse&) { EXPECT_EQ(PhysicsShapeCircle::create(-5.0f), nullptr); }},
    {"ACircleOfRadiusNaN", [](Misuse&) { EXPECT_EQ(PhysicsShapeCircle::create(kNaN), nullptr); }},
    {"ACircleOfInfiniteRadius", [](Misuse&) { EXPECT_EQ(PhysicsShapeCircle::create(kInfinity), nullptr); }},
    // The world's own callbacks and steps from where they cannot run.
    {"APreUpdateCallbackReplacesItself",
     [](Misuse& m) {
         int calls = 0;
         const std::string label(40, 'x');
         m.stage.world->setPreUpdateCallback([&m, &calls, label] {
             m.stage.world->setPreUpdateCallback(nullptr);
             calls += static_cast<int>(label.size() / 40);
         });
         m.stage.frames(2);
         EXPECT_EQ(calls, 1);
     }},
    {"APostUpdateCallbackReplacesItself",
     [](Misuse& m) {
         int calls = 0;
         const std::string label(40, 'x');
         m.stage.world->setPostUpdateCallback([&m, &calls, label] {
             m.stage.world->setPostUpdateCallback([&calls] { calls += 10; });
             calls += static_cast<int>(label.size() / 40);
         });
         m.stage.frames(2);
         EXPECT_EQ(calls, 11);
     }},
    {"AnUpdateFromInsideAQuery",
     [](Misuse& m) {
         m.whileLocked([](PhysicsWorld& world) { world.update(kFrame); });
         EXPECT_EQ(m.steppedTime(), 0.0f);
         m.expectStillSimulating();
     }},
    {"TwentyMillionSubsteps",
     [](Misuse& m) {
         m.stage.world->setSubsteps(20000000);
         EXPECT_EQ(m.stage.world->getSubsteps(), PhysicsWorld::MAX_FIXED_STEPS_PER_UPDATE);
         m.stage.frames(1);
         EXPECT_NEAR(m.steppedTime(), kFrame, 1e-5);
     }},
    {"AJointAddedAndDestroyedInOneLockedCallback",
     [](Misuse& m) {
         m.whileLocked([&m](PhysicsWorld& world) {
             PhysicsJoint* joint = PhysicsJointPin::create(m.ball, m.other, Vec2(120, 300));
             world.addJoint(joint);
             world.removeJoint(joint, true);
         });
         EXPECT_TRUE(m.ball->getJoints().empty());
         EXPECT_TRUE(m.other->getJoints().empty());
         m.stage.frames(1);
         EXPECT_TRUE(m.stage.world->getAllJoints().empty());
     }},
    // Frame times that are not finite are skipped; fixed stepping runs a
    // bounded number of steps per update and drops the rest.
    {"VariableSteppingGivenNaN",
     [](Misuse& m) {
         m.stage.frames(1, kNaN);
         EXPECT_EQ(m.steppedTime(), 0.0f);
         m.expectStillSimulating();
     }},
    {"VariableSteppingGivenInfinity",
     [](Misuse& m) {
         m.stage.frames(1, kInfinity);
         EXPECT_EQ(m.steppedTime(), 0.0f);
         m.expectStillSimulating();
     }},
    {"VariableSteppingSummingHugeFramesPastTheFloatRange",
     [](Misuse& m) {
         m.stage.world->setUpdateRate(2);
         m.stage.frames(2, FLT_MAX);
         EXPECT_EQ(m.steppedTime(), 0.0f);
         m.expectStillSimulating();
     }},
    {"FixedSteppingGivenNaN",
     [](Misuse& m) {
         m.stage.world->setFixedUpdateRate(60);
         m.stage.frames(1, kNaN);
         m.expectStillSimulating();
     }},
    {"FixedSteppingGivenInfinity",
     [](Misuse& m) {
         m.stage.world->setFixedUpdateRate(60);
         m.stage.frames(1, kInfinity);
         EXPECT_EQ(m.steppedTime(), 0.0f);
         m.expectStillSimulating();
     }},
    {"FixedSteppingGivenAHugeFrame",
     [](Misuse& m) {
         m.stage.world->setFixedUpdateRate(60);
         m.stage.frames(1, 1e9f);
         EXPECT_NEAR(m.steppedTime(), PhysicsWorld::MAX_FIXED_STEPS_PER_UPDATE * kFrame, 1e-5);
         // The rest was dropped: the next frames step as from rest.
         m.stage.frames(2, kFrame);
         EXPECT_NEAR(m.steppedTime(), (PhysicsWorld::MAX_FIXED_STEPS_PER_UPDATE + 1) * kFrame, 1e-5);
     }},
    {"FixedSteppingGivenAFrameOfManySteps",
     [](Misuse& m) {
         m.stage.world->setFixedUpdateRate(60);
         m.stage.frames(1, (PhysicsWorld::MAX_FIXED_STEPS_PER_UPDATE + 2.5f) * kFrame);
         EXPECT_NEAR(m.steppedTime(), PhysicsWorld::MAX_FIXED_STEPS_PER_UPDATE * kFrame, 1e-5);
     }},
    {"AUserStepGivenTimesThatAreNotFinite",
     [](Misuse& m) {
         m.stage.world->setAutoStep(false);
         m.stage.world->step(kNaN);
         m.stage.world->step(kInfinity);
         EXPECT_EQ(m.steppedTime(), 0.0f);
         m.stage.world->step(kFrame);
         EXPECT_NEAR(m.steppedTime(), kFrame, 1e-6);
     }},
    // Joint values that are not finite never reach the library, which
    // aborts on most of them and is thrown off by the rest.
    refusedAtCreate("APinAtNaN", [](PhysicsBody* a, PhysicsBody* b) { return PhysicsJointPin::create(a, b, Vec2(kNaN, 300)); }),
    refusedAtCreate("APinWithAnAnchorOfInfinity",
                    [](PhysicsBody* a, PhysicsBody* b) { return PhysicsJointPin::create(a, b, Vec2::ZERO, Vec2(kInfinity, 0)); }),
    refusedAtCreate("AFixedJointAtNaN",
                    [](PhysicsBody* a, PhysicsBody* b) { return PhysicsJointFixed::create(a, b, Vec2(120, kNaN)); }),
    refusedAtCreate("ADistanceJointWithAnAnchorOfNaN", [](PhysicsBody* a, PhysicsBody* b) {
        return PhysicsJointDistance::create(a, b, Vec2(kNaN, 0), Vec2::ZERO);
    }),
    refusedAtCreate("AGrooveEndingAtNaN", [](PhysicsBody* a, PhysicsBody* b) {
        return PhysicsJointGroove::create(a, b, Vec2::ZERO, Vec2(kNaN, 0), Vec2::ZERO);
    }),
    refusedAtCreate("ALimitWithAMaximumOfNaN", [](PhysicsBody* a, PhysicsBody* b) {
        return PhysicsJointLimit::create(a, b, Vec2::ZERO, Vec2::ZERO, 0, kNaN);
    }),
    refusedAtCreate("AGearOfRatioNaN", [](PhysicsBody* a, PhysicsBody* b) { return PhysicsJointGear::create(a, b, 0, kNaN); }),
    refusedAtCreate("AGearOfRatioZero", [](PhysicsBody* a, PhysicsBody* b) { return PhysicsJointGear::create(a, b, 0, 0); }),
    refusedByASetter<PhysicsJointSpring>(
        "ASpringGivenAStiffnessOfNaN", aSpring, [](PhysicsJointSpring& j) { j.setStiffness(kNaN); },
        [](const PhysicsJointSpring& j) { return j.getStiffness(); }),
    refusedByASetter<PhysicsJointSpring>(
        "ASpringGivenAnAnchorOfNaN", aSpring, [](PhysicsJointSpring& j) { j.setAnchr2(Vec2(kNaN, 0)); },
        [](const PhysicsJointSpring& j) { return j.getAnchr2().x; }),
    refusedByASetter<PhysicsJointGroove>(
        "AGrooveGivenAStartOfInfinity",
        [](PhysicsBody* a, PhysicsBody* b) { return PhysicsJointGroove::create(a, b, Vec2::ZERO, Vec2(40, 0), Vec2::ZERO); },
        [](PhysicsJointGroove& j) { j.setGrooveA(Vec2(kInfinity, 0)); },
        [](const PhysicsJointGroove& j) { return j.getGrooveA().x; }),
    refusedByASetter<PhysicsJointLimit>(
        "ALimitGivenAnAnchorOfNaN",
        [](PhysicsBody* a, PhysicsBody* b) { return PhysicsJointLimit::create(a, b, Vec2::ZERO, Vec2::ZERO, 0, 50); },
        [](PhysicsJointLimit& j) { j.setAnchr1(Vec2(0, kNaN)); }, [](const PhysicsJointLimit& j) { return j.getAnchr1().y; }),
    refusedByASetter<PhysicsJointLimit>(
        "ALimitGivenAMinimumOfNaN",
        [](PhysicsBody* a, PhysicsBody* b) { return PhysicsJointLimit::create(a, b, Vec2::ZERO, Vec2::ZERO, 0, 50); },
        [](PhysicsJointLimit& j) { j.setMin(kNaN); }, [](const PhysicsJointLimit& j) { return j.getMin(); }),
    refusedByASetter<PhysicsJointDistance>(
        "ADistanceOfNaN",
        [](PhysicsBody* a, PhysicsBody* b) { return PhysicsJointDistance::create(a, b, Vec2::ZERO, Vec2::ZERO); },
        [](PhysicsJointDistance& j) { j.setDistance(kNaN); }, [](const PhysicsJointDistance& j) { return j.getDistance(); }),
    refusedByASetter<PhysicsJointDistance>(
        "APendingDistanceOfNaN",
        [](PhysicsBody* a, PhysicsBody* b) { return PhysicsJointDistance::create(a, b, Vec2::ZERO, Vec2::ZERO); },
        [](PhysicsJointDistance& j) { j.setDistance(kNaN); }, [](const PhysicsJointDistance& j) { return j.getDistance(); },
        true),
    refusedByASetter<PhysicsJointRotarySpring>(
        "ARotarySpringGivenARestAngleOfNaN",
        [](PhysicsBody* a, PhysicsBody* b) { return PhysicsJointRotarySpring::create(a, b, 10, 1); },
        [](PhysicsJointRotarySpring& j) { j.setRestAngle(kNaN); },
        [](const PhysicsJointRotarySpring& j) { return j.getRestAngle(); }),
    refusedByASetter<PhysicsJointRotaryLimit>(
        "ARotaryLimitGivenAMaximumOfNaN",
        [](PhysicsBody* a, PhysicsBody* b) { return PhysicsJointRotaryLimit::create(a, b, 0, 1); },
        [](PhysicsJointRotaryLimit& j) { j.setMax(kNaN); }, [](const PhysicsJointRotaryLimit& j) { return j.getMax(); }),
    refusedByASetter<PhysicsJointRatchet>(
        "ARatchetGivenAPhaseOfNaN", [](PhysicsBody* a, PhysicsBody* b) { return PhysicsJointRatchet::create(a, b, 0, 1); },
        [](PhysicsJointRatchet& j) { j.setPhase(kNaN); }, [](const PhysicsJointRatchet& j) { return j.getPhase(); }),
    refusedByASetter<PhysicsJointGear>(
        "AGearGivenARatioOfNaN", [](PhysicsBody* a, PhysicsBody* b) { return PhysicsJointGear::create(a, b, 0, 1); },
        [](PhysicsJointGear& j) { j.setRatio(kNaN); }, [](const PhysicsJointGear& j) { return j.getRatio(); }),
    refusedByASetter<PhysicsJointGear>(
        "AGearGivenARatioOfZero", [](PhysicsBody* a, PhysicsBody* b) { return PhysicsJointGear::create(a, b, 0, 1); },
        [](PhysicsJointGear& j) { j.setRatio(0); }, [](const PhysicsJointGear& j) { return j.getRatio(); }),
    refusedByASetter<PhysicsJointMotor>(
        "AMotorGivenARateOfNaN", [](PhysicsBody* a, PhysicsBody* b) { return PhysicsJointMotor::create(a, b, 1); },
        [](PhysicsJointMotor& j) { j.setRate(kNaN); }, [](const PhysicsJointMotor& j) { return j.getRate(); }),
    {"AMaximumForceOfNaNIsSaidToBeNotFinite",
     [](Misuse& m) {
         kite::test::loggedLines.clear();
         setLogForwarder(kite::test::keepLoggedLine);
         PhysicsJoint* joint = m.built(PhysicsJointPin::create(m.ball, m.other, Vec2(120, 300)));
         joint->setMaxForce(kNaN);
         setLogForwarder(nullptr);
         EXPECT_EQ(joint->getMaxForce(), FLT_MAX);
         EXPECT_TRUE(m.logged("maximum force refused, it is not finite"));
         m.expectStillSimulating();
     }},
    {"APendingJointAnswersItsPendingMaximumForce",
     [](Misuse& m) {
         PhysicsJoint* joint = PhysicsJointPin::create(m.ball, m.other, Vec2(120, 300));
         m.stage.world->addJoint(joint);
         joint->setMaxForce(5.0f);
         EXPECT_EQ(joint->getMaxForce(), 5.0f);
         m.stage.frames(1);
         EXPECT_EQ(joint->getMaxForce(), 5.0f);
         EXPECT_EQ(cpConstraintGetMaxForce(joint->getConstraints().front()), 5.0);
     }},
    // Linear joints between two bodies that do not move leave the library
    // nothing to divide by.
    refusedBetweenStillBodies("APinBetweenTwoKinematicBodies", kinematicCircle,
                              [](PhysicsBody* a, PhysicsBody* b) { return PhysicsJointPin::create(a, b, Vec2(320, 100)); }),
    refusedBetweenStillBodies("ADistanceJointBetweenTwoEdgeBodies", edgeSegment, [](PhysicsBody* a, PhysicsBody* b) {
        return PhysicsJointDistance::create(a, b, Vec2::ZERO, Vec2::ZERO);
    }),
    refusedBetweenStillBodies("ASpringBetweenTwoKinematicBodies", kinematicCircle, aSpring),
    // A separate handler removing its pair's nodes while a removal walks
    // the scene: the separation waits for the next update.
    separatingByRemoval("ASeparateHandlerRemovingItsPairWhenTheSceneEnds", [](Misuse& m) { m.stage.endScene(); }),
    separatingByRemoval("ASeparateHandlerRemovingItsPairWhenTheSceneIsCleared",
                        [](Misuse& m) { m.stage.scene->removeAllChildren(); }),
    separatingByRemoval("ASeparateHandlerRemovingItsPairWhenTheBallsNodeGoes",
                        [](Misuse& m) { m.ball->getNode()->removeFromParent(); }),
    // Contact callbacks and what they remove while the space is locked.
    {"ContactCallbacksThatClearThemselves",
     [](Misuse& m) {
         EventListenerPhysicsContact* listener = m.onThePaddle();
         int calls = 0;
         const std::string label(40, 'x');
         listener->onContactBegin = [listener, &calls, label](PhysicsContact&) {
             listener->onContactBegin = nullptr;
             calls += static_cast<int>(label.size() / 40);
             return true;
         };
         listener->onContactPreSolve = [listener, &calls, label](PhysicsContact&, PhysicsContactPreSolve&) {
             listener->onContactPreSolve = nullptr;
             calls += static_cast<int>(label.size() / 40);
             return true;
         };
         listener->onContactPostSolve = [listener, &calls, label](PhysicsContact&, const PhysicsContactPostSolve&) {
             listener->onContactPostSolve = nullptr;
             calls += static_cast<int>(label.size() / 40);
         };
         listener->onContactSeparate = [listener, &calls, label](PhysicsContact&) {
             listener->onContactSeparate = nullptr;
             calls += static_cast<int>(label.size() / 40);
         };
         for (int frame = 0; frame < 600 && calls < 3; ++frame) {
             m.stage.frames(1);
         }
         m.stage.world->removeBody(m.ball);
         m.stage.frames(2);
         EXPECT_EQ(calls, 4) << "each callback ran once";
     }},
    {"AJointDeletedInsideAContactCallback",
     [](Misuse& m) {
         PhysicsJoint* joint = m.built(PhysicsJointPin::create(m.ball, m.other, Vec2(120, 300)));
         bool deleted = false;
         m.onThePaddle()->onContactBegin = [joint, &deleted](PhysicsContact&) {
             if (!deleted) {
                 deleted = true;
                 delete joint;
             }
             return true;
         };
         for (int frame = 0; frame < 600 && !m.ball->getJoints().empty(); ++frame) {
             m.stage.frames(1);
         }
         EXPECT_TRUE(m.ball->getJoints().empty());
         EXPECT_TRUE(m.stage.world->getAllJoints().empty());
         m.expectStillSimulating();
     }},
    {"AJointRemovedInsideAContactCallbackThenDeleted",
     [](Misuse& m) {
         PhysicsJoint* joint = m.built(PhysicsJointPin::create(m.ball, m.other, Vec2(120, 300)));
         bool deleted = false;
         m.onThePaddle()->onContactBegin = [&m, joint, &deleted](PhysicsContact&) {
             if (!deleted) {
                 deleted = true;
                 m.stage.world->removeJoint(joint, false);
                 delete joint;
             }
             return true;
         };
         for (int frame = 0; frame < 600 && !m.ball->getJoints().empty(); ++frame) {
             m.stage.frames(1);
         }
         EXPECT_TRUE(m.stage.world->getAllJoints().empty());
         m.expectStillSimulating();
     }},
    {"ASceneReleasedInsideItsOwnContactCallback",
     [](Misuse& m) {
         bool released = false;
         m.onThePaddle()->onContactBegin = [&m, &released](PhysicsContact&) {
             if (!released) {
                 released = true;
                 m.stage.scene->onExit();
                 m.stage.scene->release();
             }
             return true;
         };
         // The stage's reference is the scene's only one.
         m.stage.pool.clear();
         for (int frame = 0; frame < 600 && !released; ++frame) {
             m.stage.frames(1);
             if (!released) {
                 m.stage.pool.clear();
             }
         }
         ASSERT_TRUE(released);
         m.stage.scene = nullptr;
         m.stage.world = nullptr;
         m.stage.pool.clear();
     }},
    // A body with rotation off stays unable to turn when it becomes dynamic
    // again.
    {"ABodyWithRotationOffMadeDynamicAgain",
     [](Misuse& m) {
         m.ball->setRotationEnable(false);
         m.ball->setDynamic(false);
         m.ball->setDynamic(true);
         m.ball->applyImpulse(Vec2(0, 1000), Vec2(5, 0));
         m.stage.frames(5);
         // Its moment is FLT_MAX again: the push off its centre turns it by
         // nothing seen.
         EXPECT_LT(std::fabs(m.ball->getAngularVelocity()), 1e-6f);
         EXPECT_LT(std::fabs(m.ball->getRotation()), 1e-6f);
     }},
};

class PhysicsMisuseTest : public ::testing::TestWithParam<MisuseCase> {};

TEST_P(PhysicsMisuseTest, LeavesTheLibraryIntactAndTheWorldSimulating)
{
    const MisuseCase& misuseCase = GetParam();
    kite::test::expectCleanRunInOwnProcess([&misuseCase] {
        Misuse misuse;
        misuseCase.run(misuse);
    });
}

INSTANTIATE_TEST_SUITE_P(Cases, PhysicsMisuseTest, ::testing::ValuesIn(kMisuses),
                         [](const ::testing::TestParamInfo<MisuseCase>& info) { return std::string(info.param.name); });

// A removal that parts the ball from the paddle outside a step, made when
// the scene's tree holds the last reference to the ball's node and body,
// and whether the separation it causes is told at the next update.
struct RemovalCase {
    const char* name;
    std::function<void(Misuse&)> remove;
    bool told;
};

const RemovalCase kRemovals[] = {
    {"TheBallsNodeLeavesItsParent", [](Misuse& m) { m.ball->getNode()->removeFromParent(); }, true},
    {"TheSceneIsCleared", [](Misuse& m) { m.stage.scene->removeAllChildren(); }, true},
    {"TheBodyLeavesTheWorld",
     [](Misuse& m) {
         m.stage.world->removeBody(m.ball);
         m.ball->getNode()->removeFromParent();
     },
     true},
    {"TheBodyIsDisabledAndItsNodeLeaves",
     [](Misuse& m) {
         m.ball->setEnabled(false);
         m.ball->getNode()->removeFromParent();
     },
     true},
    // The shape has no body by the update: nothing is told.
    {"TheShapeLeavesTheBody", [](Misuse& m) { m.ball->removeAllShapes(); }, false},
};

class PhysicsRemovalSeparationTest : public ::testing::TestWithParam<RemovalCase> {};

constexpr int ballTag = 11;
constexpr int paddleTag = 12;

// A game's separate handler reaches the nodes through the shapes' bodies
// without checking the bodies, as games write it; it must meet a body on
// every shape it is given, and the removed ball's node as it was.
TEST_P(PhysicsRemovalSeparationTest, TheHandlerReachesEachShapesBodyAndNode)
{
    const RemovalCase& removal = GetParam();
    kite::test::expectCleanRunInOwnProcess([&removal] {
        Misuse m;
        EventListenerPhysicsContact* listener = m.onThePaddle();
        m.ball->getNode()->setTag(ballTag);
        m.paddle->getNode()->setTag(paddleTag);
        std::vector<std::pair<int, int>> told;
        listener->onContactSeparate = [&told](PhysicsContact& contact) {
            Node* a = contact.getShapeA()->getBody()->getNode();
            Node* b = contact.getShapeB()->getBody()->getNode();
            if (a && b) {
                told.emplace_back(std::min(a->getTag(), b->getTag()), std::max(a->getTag(), b->getTag()));
            }
        };
        m.untilTouching();
        m.stage.pool.clear();
        removal.remove(m);
        ASSERT_TRUE(told.empty()) << "told at the next update, not inside the removal";
        // The other ball may part from the paddle too (the scene cleared).
        const auto ballAndPaddle = [&told] {
            return std::count(told.begin(), told.end(), std::pair<int, int>(ballTag, paddleTag));
        };
        m.stage.frames(1);
        EXPECT_EQ(ballAndPaddle(), removal.told ? 1 : 0);
        m.stage.frames(1);
        EXPECT_EQ(ballAndPaddle(), removal.told ? 1 : 0) << "told once";
    });
}

INSTANTIATE_TEST_SUITE_P(Removals, PhysicsRemovalSeparationTest, ::testing::ValuesIn(kRemovals),
                         [](const ::testing::TestParamInfo<RemovalCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
