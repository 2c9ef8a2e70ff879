#include "../../support/OwnProcess.h"
#include "../base/EventStage.h"
#include "Physics3DStage.h"

#include "2d/Node.h"
#include "physics3d/Physics3DComponent.h"
#include "physics3d/Physics3DConstraint.h"

#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>

// What a game on the engine may do wrongly or in an awkward order: each case
// must reach no freed memory (under ASan) and leave the worlds simulating.
// The cases that would crash the process run in a process of their own.

using namespace kite;
using kite::test::makeBody;
using kite::test::positionOf;

namespace {

constexpr float kTick = 1.0f / 60.0f;
// Resting boxes of the step-cost case, enough for a walk of every object per
// contact to outweigh the rest of a step.
constexpr int kRestingBoxes = 1600;

class Misuse3D {
public:
    Misuse3D()
    {
        stage.scene->initPhysics3DWorld();
        world = stage.scene->getPhysics3DWorld();
    }

    Physics3DRigidBody* ball(const Vec3& at = Vec3(0, 10, 0))
    {
        return makeBody(Physics3DShapeObject::createSphere(0.5f), 1.0f, at);
    }

    // A node carrying a bound ball, in the scene; afterwards the node holds
    // the only reference to the component, and the component to the ball.
    Node* boundNode()
    {
        node = Node::create();
        body = ball();
        component = Physics3DComponent::create(body);
        node->addComponent(component);
        stage.scene->addChild(node);
        stage.pool.clear();
        return node;
    }

    static bool listed(Physics3DWorld* in, const Physics3DObject* object)
    {
        const auto& objects = in->getObjects();
        return std::find(objects.begin(), objects.end(), object) != objects.end();
    }

    bool listed(const Physics3DComponent* c) const
    {
        const auto& components = world->getComponents();
        return std::find(components.begin(), components.end(), c) != components.end();
    }

    // The world neither lists nor simulates the component or its ball, and
    // its steps reach neither.
    void expectGoneFromTheWorld(const Physics3DComponent* c)
    {
        EXPECT_FALSE(listed(c));
        EXPECT_TRUE(world->getObjects().empty());
        EXPECT_EQ(world->getBtWorld()->getNumCollisionObjects(), 0);
        stage.scene->stepPhysicsAndNavigation(kTick);
    }

    // Normal steps still move a falling body.
    static void expectFalling(Physics3DWorld* in, const Physics3DRigidBody* falling)
    {
        const float before = positionOf(falling).y;
        for (int i = 0; i < 10; ++i) {
            in->stepSimulate(kTick);
        }
        const float after = positionOf(falling).y;
        EXPECT_TRUE(std::isfinite(after));
        EXPECT_LT(after, before);
    }

    // A ball falling onto a static floor, both held by the world alone;
    // each reports its contacts through its own callback, made by make.
    void ballOnFloor(const std::function<Physics3DObject::CollisionCallback(Physics3DObject* self)>& make)
    {
        floor = makeBody(Physics3DShapeObject::createBox(Vec3(5, 0.5f, 5)), 0.0f, Vec3(0, 0, 0));
        body = ball(Vec3(0, 1.2f, 0));
        world->addObject(floor);
        world->addObject(body);
        floor->setCollisionCallback(make(floor));
        body->setCollisionCallback(make(body));
        stage.pool.clear();
    }

    // Steps until the callbacks have run or the bound passes.
    void stepUntil(const bool& done)
    {
        for (int i = 0; i < 120 && !done; ++i) {
            world->stepSimulate(kTick);
        }
        EXPECT_TRUE(done);
    }

    // The scene's world refuses the constraint, whose body is gone, and
    // steps on; the test's reference to it ends here.
    void expectRefusedDead(Physics3DConstraintObject* joint)
    {
        world->addConstraint(joint);
        EXPECT_EQ(world->getBtWorld()->getNumConstraints(), 0);
        world->stepSimulate(kTick);
        joint->release();
    }

    // One bad step into the scene's world with a falling ball in it.
    void stepOnce(float dt)
    {
        Physics3DRigidBody* falling = ball();
        world->addObject(falling);
        world->stepSimulate(dt);
        expectFalling(world, falling);
    }

    EventStage stage;
    Physics3DWorld* world = nullptr;
    Node* node = nullptr;
    Physics3DRigidBody* body = nullptr;
    Physics3DRigidBody* floor = nullptr;
    Physics3DComponent* component = nullptr;
};

enum class Isolation { sharedProcess, ownProcess };

struct Misuse3DCase {
    const char* name;
    std::function<void(Misuse3D&)> run;
    // Own process for what crashes the process when it fails.
    Isolation isolation = Isolation::sharedProcess;
};

// Two balls side by side, joined, the first in the scene's world; where the
// second is is the case's.
struct JoinedBalls {
    Physics3DRigidBody* first;
    Physics3DRigidBody* second;
    Physics3DConstraintObject* joint;
};

JoinedBalls joinedBalls(Misuse3D& m)
{
    Physics3DRigidBody* first = m.ball(Vec3(0, 10, 0));
    Physics3DRigidBody* second = m.ball(Vec3(2, 10, 0));
    m.world->addObject(first);
    return {first, second, Physics3DConstraintObject::createPointToPoint(first, second, Vec3(1, 0, 0), Vec3(-1, 0, 0))};
}

// The world refuses the constraint and steps on.
void expectRefusedAcrossWorlds(Misuse3D& m, const JoinedBalls& balls)
{
    m.world->addConstraint(balls.joint);
    EXPECT_EQ(m.world->getBtWorld()->getNumConstraints(), 0);
    EXPECT_EQ(balls.joint->getWorld(), nullptr);
    EXPECT_EQ(balls.first->getConstraintCount(), 0u);
    Misuse3D::expectFalling(m.world, balls.first);
}

const Misuse3DCase kMisuses3D[] = {
    // A component taken off its node while in the scene leaves the world at
    // once, however it goes.
    {"AComponentTakenOffItsNode",
     [](Misuse3D& m) {
         m.boundNode()->removeComponent(m.component);
         m.expectGoneFromTheWorld(m.component);
     }},
    {"AComponentTakenOffByName",
     [](Misuse3D& m) {
         m.boundNode()->removeComponent(Physics3DComponent::getComponentName());
         m.expectGoneFromTheWorld(m.component);
     }},
    {"EveryComponentTakenOffItsNode",
     [](Misuse3D& m) {
         m.boundNode()->removeAllComponents();
         m.expectGoneFromTheWorld(m.component);
     }},
    {"ItsNodeRemovedFromTheScene",
     [](Misuse3D& m) {
         m.boundNode()->removeFromParent();
         m.expectGoneFromTheWorld(m.component);
     }},
    {"ATakenOffComponentJoinsAnotherNode",
     [](Misuse3D& m) {
         m.boundNode();
         m.component->retain();
         m.node->removeComponent(m.component);
         EXPECT_FALSE(m.listed(m.component));
         Node* next = Node::create();
         next->addComponent(m.component);
         m.component->release();
         m.stage.scene->addChild(next);
         EXPECT_TRUE(m.component->isEnabled());
         EXPECT_TRUE(m.listed(m.component));
         EXPECT_TRUE(Misuse3D::listed(m.world, m.body));
         Misuse3D::expectFalling(m.world, m.body);
     }},
    // What is added twice is there once; what another world lists is
    // refused.
    {"AConstraintAddedTwice",
     [](Misuse3D& m) {
         Physics3DRigidBody* a = m.ball(Vec3(0, 10, 0));
         Physics3DRigidBody* b = m.ball(Vec3(2, 10, 0));
         m.world->addObject(a);
         m.world->addObject(b);
         auto* joint = Physics3DConstraintObject::createPointToPoint(a, b, Vec3(1, 0, 0), Vec3(-1, 0, 0));
         m.world->addConstraint(joint);
         m.world->addConstraint(joint);
         EXPECT_EQ(m.world->getBtWorld()->getNumConstraints(), 1);
         EXPECT_EQ(a->getConstraintCount(), 1u);
         EXPECT_EQ(joint->getWorld(), m.world);
         m.world->removeConstraint(joint);
         m.stage.pool.clear();
         EXPECT_EQ(m.world->getBtWorld()->getNumConstraints(), 0);
         EXPECT_EQ(a->getConstraintCount(), 0u);
         Misuse3D::expectFalling(m.world, a);
     }},
    {"AConstraintAddedToASecondWorld",
     [](Misuse3D& m) {
         Physics3DWorld* second = Physics3DWorld::create(Physics3DWorldInfo{});
         Physics3DRigidBody* a = m.ball();
         m.world->addObject(a);
         auto* joint = Physics3DConstraintObject::createPointToPoint(a, Vec3());
         m.world->addConstraint(joint);
         second->addConstraint(joint);
         EXPECT_EQ(second->getBtWorld()->getNumConstraints(), 0);
         EXPECT_EQ(joint->getWorld(), m.world);
         second->removeConstraint(joint);
         EXPECT_EQ(a->getConstraintCount(), 1u);
         EXPECT_EQ(m.world->getBtWorld()->getNumConstraints(), 1);
         m.stage.pool.clear();
         m.world->stepSimulate(kTick);
     }},
    {"AnObjectAddedToASecondWorld",
     [](Misuse3D& m) {
         Physics3DWorld* first = Physics3DWorld::create(Physics3DWorldInfo{});
         Physics3DWorld* second = Physics3DWorld::create(Physics3DWorldInfo{});
         first->retain();
         second->retain();
         Physics3DRigidBody* falling = m.ball();
         falling->retain();
         first->addObject(falling);
         second->addObject(falling);
         EXPECT_TRUE(second->getObjects().empty());
         EXPECT_EQ(second->getBtWorld()->getNumCollisionObjects(), 0);
         first->release();
         m.stage.pool.clear();
         for (int i = 0; i < 3; ++i) {
             second->stepSimulate(kTick);
         }
         // Free again once the first world let it go.
         second->addObject(falling);
         EXPECT_TRUE(Misuse3D::listed(second, falling));
         Misuse3D::expectFalling(second, falling);
         second->release();
         falling->release();
     }},
    // What a game does when a projectile hits: a contact callback removes
    // the other object, its own, or replaces itself; the callback's own
    // captures must outlive the call.
    {"ACollisionCallbackRemovesTheOtherObject",
     [](Misuse3D& m) {
         bool hit = false;
         const std::string label(40, 'x');
         m.ballOnFloor([&m, &hit, label](Physics3DObject* self) {
             return [&m, &hit, label, self](const Physics3DCollisionRecord& record) {
                 Physics3DObject* other = record.objectA == self ? record.objectB : record.objectA;
                 m.world->removeObject(other);
                 hit = !label.empty();
             };
         });
         m.stepUntil(hit);
         EXPECT_EQ(m.world->getObjects().size(), 1u);
         m.world->stepSimulate(kTick);
     }},
    {"ACollisionCallbackRemovesItsOwnObject",
     [](Misuse3D& m) {
         bool hit = false;
         const std::string label(40, 'x');
         m.ballOnFloor([&m, &hit, label](Physics3DObject* self) {
             return [&m, &hit, label, self](const Physics3DCollisionRecord&) {
                 m.world->removeObject(self);
                 hit = !label.empty();
             };
         });
         m.stepUntil(hit);
         EXPECT_EQ(m.world->getObjects().size(), 1u) << "the record of an object that left reaches no one else";
         EXPECT_EQ(m.world->getBtWorld()->getNumCollisionObjects(), 1);
         m.world->stepSimulate(kTick);
     }},
    {"ACollisionCallbackReplacesItself",
     [](Misuse3D& m) {
         int calls = 0;
         const std::string label(40, 'x');
         m.ballOnFloor([&calls, label](Physics3DObject* self) {
             return [&calls, label, self](const Physics3DCollisionRecord&) {
                 self->setCollisionCallback(nullptr);
                 calls += static_cast<int>(label.size() / 40);
             };
         });
         bool done = false;
         for (int i = 0; i < 120 && !done; ++i) {
             m.world->stepSimulate(kTick);
             done = calls > 0;
         }
         m.world->stepSimulate(kTick);
         EXPECT_EQ(calls, 2) << "each object's callback ran once";
     }},
    {"ATriggerEnterCallbackRemovesWhatEntered",
     [](Misuse3D& m) {
         Physics3DCollider* trigger = kite::test::makeCollider(Physics3DShapeObject::createBox(Vec3(2, 2, 2)), true);
         Physics3DRigidBody* falling = m.ball(Vec3(0, 3, 0));
         bool entered = false;
         trigger->setEnterCallback([&m, &entered](Physics3DObject* other) {
             entered = other != nullptr;
             m.world->removeObject(other);
         });
         m.world->addObject(trigger);
         m.world->addObject(falling);
         m.stage.pool.clear();
         m.stepUntil(entered);
         EXPECT_EQ(m.world->getObjects().size(), 1u);
         for (int i = 0; i < 3; ++i) {
             m.world->stepSimulate(kTick);
         }
     }},
    // A bound component given another object lets the old one go first, so
    // taking the component off later leaves nothing behind in the world.
    {"AnAttachedComponentGivenAnotherObjectThenTakenOff",
     [](Misuse3D& m) {
         m.boundNode();
         Physics3DRigidBody* old = m.body;
         old->retain();
         m.component->setObject(m.ball());
         EXPECT_FALSE(Misuse3D::listed(m.world, old));
         old->release();
         m.node->removeComponent(m.component);
         m.expectGoneFromTheWorld(m.component);
     }},
    // A constraint outliving its body is refused by the world; a mass that
    // is not finite is refused.
    {"AConstraintWhoseBodyIsGone",
     [](Misuse3D& m) {
         auto* joint = Physics3DConstraintObject::createPointToPoint(m.ball(), Vec3());
         joint->retain();
         m.stage.pool.clear();
         m.expectRefusedDead(joint);
     }},
    {"AConstraintWhoseBodyWentAfterTheWorld",
     [](Misuse3D& m) {
         Physics3DWorld* first = Physics3DWorld::create(Physics3DWorldInfo{});
         first->retain();
         Physics3DRigidBody* a = m.ball();
         Physics3DRigidBody* b = m.ball(Vec3(2, 10, 0));
         b->retain();
         first->addObject(a);
         first->addObject(b);
         auto* joint = Physics3DConstraintObject::createPointToPoint(a, b, Vec3(1, 0, 0), Vec3(-1, 0, 0));
         first->addConstraint(joint);
         joint->retain();
         first->release();
         m.stage.pool.clear();
         m.expectRefusedDead(joint);
         b->release();
     }},
    {"ABodyOfMassNaN",
     [](Misuse3D&) {
         EXPECT_EQ(makeBody(Physics3DShapeObject::createSphere(0.5f), std::numeric_limits<float>::quiet_NaN(),
                            Vec3(0, 10, 0)),
                   nullptr);
     }},
    {"ABodyOfInfiniteMass",
     [](Misuse3D&) {
         EXPECT_EQ(
             makeBody(Physics3DShapeObject::createSphere(0.5f), std::numeric_limits<float>::infinity(), Vec3(0, 10, 0)),
             nullptr);
     }},
    {"ABodyGivenAMassOfNaN",
     [](Misuse3D& m) {
         Physics3DRigidBody* falling = m.ball();
         m.world->addObject(falling);
         falling->setMassProps(std::numeric_limits<float>::quiet_NaN(), Vec3(1, 1, 1));
         EXPECT_FLOAT_EQ(falling->getInvMass(), 1.0f);
         Misuse3D::expectFalling(m.world, falling);
     }},
    // Steps that are not finite or are absurd never stop Bullet's world.
    {"AStepOfNaN", [](Misuse3D& m) { m.stepOnce(std::numeric_limits<float>::quiet_NaN()); }},
    {"AStepOfInfinity", [](Misuse3D& m) { m.stepOnce(std::numeric_limits<float>::infinity()); }},
    {"AStepOfMinusInfinity", [](Misuse3D& m) { m.stepOnce(-std::numeric_limits<float>::infinity()); }},
    {"AHugeStep", [](Misuse3D& m) { m.stepOnce(1e30f); }},
    {"TheLargestFloatStep", [](Misuse3D& m) { m.stepOnce(FLT_MAX); }},
    {"AHugeNegativeStep", [](Misuse3D& m) { m.stepOnce(-1e30f); }},
    {"AStepLongerThanTheMaximumRunsTheSubSteps",
     [](Misuse3D& m) {
         Physics3DRigidBody* falling = m.ball();
         m.world->addObject(falling);
         m.world->stepSimulate(100.0f);
         const float fallen = Physics3DWorld::MAX_SUB_STEPS * Physics3DWorld::FIXED_TIME_STEP * 9.8f;
         EXPECT_NEAR(falling->getLinearVelocity().y, -fallen, 1e-4f);
     }},
    // Constraints whose bodies are not all in the world, and bodies that
    // leave it.
    {"AConstraintToABodyOfAnotherWorld",
     [](Misuse3D& m) {
         Physics3DWorld* second = Physics3DWorld::create(Physics3DWorldInfo{});
         second->retain();
         const JoinedBalls balls = joinedBalls(m);
         second->addObject(balls.second);
         expectRefusedAcrossWorlds(m, balls);
         second->addConstraint(balls.joint);
         EXPECT_EQ(second->getBtWorld()->getNumConstraints(), 0);
         Misuse3D::expectFalling(second, balls.second);
         second->release();
     },
     Isolation::ownProcess},
    {"AConstraintToABodyOfNoWorld", [](Misuse3D& m) { expectRefusedAcrossWorlds(m, joinedBalls(m)); },
     Isolation::ownProcess},
    {"ABodyLeavingTheWorldTakesItsConstraintsWithIt",
     [](Misuse3D& m) {
         // A chain hung from a fixed point: without its first link, the
         // second falls freely.
         const JoinedBalls balls = joinedBalls(m);
         m.world->addObject(balls.second);
         m.world->addConstraint(Physics3DConstraintObject::createPointToPoint(balls.first, Vec3()));
         m.world->addConstraint(balls.joint);
         EXPECT_EQ(m.world->getBtWorld()->getNumConstraints(), 2);
         m.world->removeObject(balls.first);
         EXPECT_EQ(m.world->getBtWorld()->getNumConstraints(), 0);
         EXPECT_EQ(balls.joint->getWorld(), nullptr);
         EXPECT_EQ(balls.first->getConstraintCount(), 2u) << "kept on the body";
         for (int i = 0; i < 30; ++i) {
             m.world->stepSimulate(kTick);
         }
         EXPECT_NEAR(balls.second->getLinearVelocity().y, -9.8f * 30 * kTick, 0.05f);
         m.world->addObject(balls.first);
         m.world->addConstraint(balls.joint);
         EXPECT_EQ(m.world->getBtWorld()->getNumConstraints(), 1) << "added again once both are back";
         m.world->stepSimulate(kTick);
     },
     Isolation::ownProcess},
    // Queries without a place for the hit, the world released by its own
    // callback, gravity that is not finite.
    {"ARayCastAndASweepWithoutAHitRecord",
     [](Misuse3D& m) {
         m.world->addObject(m.ball(Vec3(0, 0, 0)));
         EXPECT_TRUE(m.world->rayCast(Vec3(-5, 0, 0), Vec3(5, 0, 0), nullptr));
         EXPECT_FALSE(m.world->rayCast(Vec3(-5, 9, 0), Vec3(5, 9, 0), nullptr));
         Physics3DShapeObject* probe = Physics3DShapeObject::createSphere(0.25f);
         using kite::test::translation;
         EXPECT_TRUE(m.world->sweepShape(probe, translation(Vec3(-5, 0, 0)), translation(Vec3(5, 0, 0)), nullptr));
         EXPECT_FALSE(m.world->sweepShape(probe, translation(Vec3(-5, 9, 0)), translation(Vec3(5, 9, 0)), nullptr));
         EXPECT_FALSE(m.world->sweepShape(nullptr, translation(Vec3()), translation(Vec3(1, 0, 0)), nullptr));
     },
     Isolation::ownProcess},
    {"AWorldReleasedInsideItsOwnCollisionCallback",
     [](Misuse3D& m) {
         Physics3DWorld* own = Physics3DWorld::create(Physics3DWorldInfo{});
         own->retain();
         m.stage.pool.clear();
         bool released = false;
         const auto releaseOnce = [own, &released](const Physics3DCollisionRecord&) {
             if (!released) {
                 released = true;
                 own->release();
             }
         };
         Physics3DRigidBody* floor = makeBody(Physics3DShapeObject::createBox(Vec3(5, 0.5f, 5)), 0.0f, Vec3());
         Physics3DRigidBody* falling = m.ball(Vec3(0, 1.2f, 0));
         own->addObject(floor);
         own->addObject(falling);
         floor->setCollisionCallback(releaseOnce);
         falling->setCollisionCallback(releaseOnce);
         for (int i = 0; i < 120 && !released; ++i) {
             own->stepSimulate(kTick);
             if (!released) {
                 m.stage.pool.clear();
             }
         }
         EXPECT_TRUE(released);
         m.stage.pool.clear();
     },
     Isolation::ownProcess},
    {"AGravityOfNaN",
     [](Misuse3D& m) {
         m.world->setGravity(Vec3(0, std::numeric_limits<float>::quiet_NaN(), 0));
         EXPECT_EQ(m.world->getGravity(), Vec3(0, -9.8f, 0));
         Physics3DWorldInfo info;
         info.gravity = Vec3(std::numeric_limits<float>::infinity(), 0, 0);
         Physics3DWorld* made = Physics3DWorld::create(info);
         EXPECT_EQ(made->getGravity(), Vec3(0, -9.8f, 0));
         Physics3DRigidBody* falling = m.ball();
         m.world->addObject(falling);
         Misuse3D::expectFalling(m.world, falling);
     }},
    // One object with a collision callback among many resting ones: a step
    // calls it once for each box on it, and each record names the floor and
    // that box, found from the contact itself. What the finding costs is
    // for bench_physics3d_contacts to measure.
    {"OneCollisionCallbackAmongManyRestingObjects",
     [](Misuse3D& m) {
         Physics3DWorld* many = Physics3DWorld::create(Physics3DWorldInfo{});
         Physics3DRigidBody* floor = makeBody(Physics3DShapeObject::createBox(Vec3(50, 0.5f, 50)), 0.0f, Vec3());
         many->addObject(floor);
         Physics3DShapeObject* box = Physics3DShapeObject::createBox(Vec3(0.5f, 0.5f, 0.5f));
         std::set<const Physics3DObject*> boxes;
         for (int placed = 0; placed < kRestingBoxes; ++placed) {
             const float x = 2.0f * static_cast<float>(placed % 40) - 39.0f;
             const float z = 2.0f * static_cast<float>(placed / 40) - 39.0f;
             Physics3DRigidBody* resting = makeBody(box, 1.0f, Vec3(x, 1.0f, z));
             many->addObject(resting);
             boxes.insert(resting);
         }
         for (int i = 0; i < 2; ++i) {
             many->stepSimulate(kTick);
         }
         int calls = 0;
         std::set<const Physics3DObject*> named;
         floor->setCollisionCallback([&](const Physics3DCollisionRecord& record) {
             ++calls;
             EXPECT_TRUE(record.objectA == floor || record.objectB == floor);
             named.insert(record.objectA == floor ? record.objectB : record.objectA);
         });
         many->stepSimulate(kTick);
         EXPECT_EQ(calls, kRestingBoxes);
         EXPECT_EQ(named, boxes);
         m.stage.pool.clear();
     }},
};

class Physics3DMisuseTest : public ::testing::TestWithParam<Misuse3DCase> {};

TEST_P(Physics3DMisuseTest, ReachesNoFreedMemoryAndKeepsSimulating)
{
    const Misuse3DCase& misuseCase = GetParam();
    if (misuseCase.isolation == Isolation::sharedProcess) {
        Misuse3D misuse;
        misuseCase.run(misuse);
        return;
    }
    kite::test::expectCleanRunInOwnProcess([&misuseCase] {
        Misuse3D misuse;
        misuseCase.run(misuse);
    });
}

INSTANTIATE_TEST_SUITE_P(Cases, Physics3DMisuseTest, ::testing::ValuesIn(kMisuses3D),
                         [](const ::testing::TestParamInfo<Misuse3DCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
