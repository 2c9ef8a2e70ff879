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
#include <string>

// What a game on the engine may do wrongly or in an awkward order: each case
// must reach no freed memory (under ASan) and leave the worlds simulating.

using namespace kite;
using kite::test::makeBody;
using kite::test::positionOf;

namespace {

constexpr float kTick = 1.0f / 60.0f;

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
    Physics3DComponent* component = nullptr;
};

struct Misuse3DCase {
    const char* name;
    std::function<void(Misuse3D&)> run;
};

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
};

class Physics3DMisuseTest : public ::testing::TestWithParam<Misuse3DCase> {};

TEST_P(Physics3DMisuseTest, ReachesNoFreedMemoryAndKeepsSimulating)
{
    Misuse3D misuse;
    GetParam().run(misuse);
}

INSTANTIATE_TEST_SUITE_P(Cases, Physics3DMisuseTest, ::testing::ValuesIn(kMisuses3D),
                         [](const ::testing::TestParamInfo<Misuse3DCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
