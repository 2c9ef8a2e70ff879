/*
 * Steps a physics scene that is not the running one and watches the world's debug draw node.
 * Setting a mask is not enough to make the node: the following step creates and fills it, while
 * clearing the mask drops it at once.
 */
#include "../2d/DrawingStage.h"

#include "2d/DrawNode.h"
#include "2d/Scene.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsWorld.h"

#include <gtest/gtest.h>

namespace kite::test {

namespace {

// The world draws into a node of the running scene (here the drawing
// stage's), on the recording device.
class PhysicsDebugDrawTest : public DrawingStage {
protected:
    PhysicsDebugDrawTest()
    {
        physicsScene = Scene::createWithPhysics();
        // Keeps the scene, and the world borrowed from it, alive until the destructor's matching
        // release.
        physicsScene->retain();
        world = physicsScene->getPhysicsWorld();
        Node* node = Node::create();
        node->setPosition(Vec2(100, 100));
        physicsScene->addChild(node);
        node->addComponent(PhysicsBody::createBox(Size(20, 20)));
    }
    ~PhysicsDebugDrawTest() override { physicsScene->release(); }

    Scene* physicsScene = nullptr;
    PhysicsWorld* world = nullptr;
};

TEST_F(PhysicsDebugDrawTest, TheDrawNodeComesAndGoesWithTheMask)
{
    world->setDebugDrawMask(PhysicsWorld::DEBUGDRAW_ALL);
    physicsScene->stepPhysicsAndNavigation(1.0f / 60);
    DrawNode* node = world->getDebugDrawNode();
    ASSERT_NE(node, nullptr);
    // Held so that its parent can still be read after the world has let it go.
    node->retain();
    EXPECT_EQ(node->getParent(), stage.scene);
    EXPECT_TRUE(node->isIsolated());
    EXPECT_GT(node->getTriangles().count, 0);

    world->setDebugDrawMask(PhysicsWorld::DEBUGDRAW_NONE);
    EXPECT_EQ(world->getDebugDrawNode(), nullptr);
    EXPECT_EQ(node->getParent(), nullptr);
    node->release();
    // A step with the mask cleared must not bring the node back.
    physicsScene->stepPhysicsAndNavigation(1.0f / 60);
    EXPECT_EQ(world->getDebugDrawNode(), nullptr);
    world->setDebugDrawMask(PhysicsWorld::DEBUGDRAW_SHAPE);
    physicsScene->stepPhysicsAndNavigation(1.0f / 60);
    EXPECT_NE(world->getDebugDrawNode(), nullptr);
}

} // namespace

} // namespace kite::test
