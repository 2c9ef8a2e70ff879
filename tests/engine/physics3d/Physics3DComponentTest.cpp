/*
 * Checks how a component ties a node to a Bullet body: poses go from node to body before a step
 * and back after it, and the pair joins and leaves the world's lists with the node. Some tests
 * call the two sync halves by hand, without a step between them, so that gravity cannot blur the
 * result; others let the scene drive the step or the rendering.
 */
#include "../base/EventStage.h"
#include "Physics3DStage.h"

#include "2d/Camera.h"
#include "2d/Node.h"
#include "physics3d/Physics3DComponent.h"
#include "physics3d/Physics3DDebugDrawer.h"
#include "renderer/Renderer.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kite;
using kite::test::makeBody;
using kite::test::near3;
using kite::test::place;
using kite::test::positionOf;

namespace {

class Physics3DComponentTest : public ::testing::Test {
protected:
    Physics3DComponentTest()
    {
        stage.scene->initPhysics3DWorld();
        world = stage.scene->getPhysics3DWorld();
    }

    // A node with a dynamic ball bound at the offset, added to the scene.
    Node* boundNode(const Vec3& offset, Node* parent = nullptr)
    {
        Node* node = Node::create();
        // Each call overwrites the fixture's body and component, so a test that binds two nodes
        // must save the first pair before binding the second.
        body = makeBody(Physics3DShapeObject::createSphere(0.5f), 1.0f, Vec3());
        component = Physics3DComponent::create(body, offset);
        node->addComponent(component);
        (parent ? parent : stage.scene)->addChild(node);
        return node;
    }

    bool listed(const Physics3DComponent* c) const
    {
        const auto& components = world->getComponents();
        return std::find(components.begin(), components.end(), c) != components.end();
    }
    bool listed(const Physics3DObject* o) const
    {
        const auto& objects = world->getObjects();
        return std::find(objects.begin(), objects.end(), o) != objects.end();
    }

    EventStage stage;
    Physics3DWorld* world = nullptr;
    Physics3DRigidBody* body = nullptr;
    Physics3DComponent* component = nullptr;
};

TEST_F(Physics3DComponentTest, TheOffsetPlacesTheBodyAndComesBackToTheNode)
{
    ASSERT_NE(world, nullptr);
    EXPECT_FALSE(world->isDebugDrawEnabled());
    EXPECT_TRUE(near3(world->getGravity(), Vec3(0.0f, -9.8f, 0.0f), 0.0f));
    Node* node = boundNode(Vec3(0, 1, 0));
    EXPECT_TRUE(listed(body));
    EXPECT_TRUE(listed(component));
    EXPECT_EQ(component->getName(), "___Physics3DComponent___");

    // The offset is where the node sits relative to the body: a node at the origin with offset (0,
    // 1, 0) puts the body at (0, -1, 0), and the way back adds the offset again, -1 + 1 = 0.
    component->beforeStep();
    EXPECT_TRUE(near3(positionOf(body), Vec3(0, -1, 0)));
    component->afterStep();
    EXPECT_TRUE(near3(node->getPosition3D(), Vec3(0, 0, 0)));

    // Scale never reaches the body, and the body never rescales the node.
    node->setScale(2.0f);
    component->beforeStep();
    const Mat4 pushed = body->getWorldTransform();
    for (int column = 0; column < 3; ++column) {
        // The matrix is stored by columns, four floats each, so this points at one axis. Its
        // squared length must be 1; had the node's scale of 2 leaked in, it would be 4.
        const float* c = pushed.m + column * 4;
        EXPECT_NEAR(c[0] * c[0] + c[1] * c[1] + c[2] * c[2], 1.0f, 1e-5f);
    }
    component->afterStep();
    EXPECT_FLOAT_EQ(node->getScaleX(), 2.0f);
}

TEST_F(Physics3DComponentTest, SyncFlagsChooseWhichWayPosesTravel)
{
    struct Case {
        int flags;
        bool nodeDrivesBody;
        bool bodyDrivesNode;
    };
    // Bit 1 lets the node drive the body and bit 2 lets the body drive the node; 0 cuts both ways
    // and 3 opens both.
    for (const Case c : {Case{0, false, false}, Case{1, true, false}, Case{2, false, true}, Case{3, true, true}}) {
        Node* node = boundNode(Vec3());
        component->setSyncFlags(c.flags);
        node->setPosition3D(Vec3(3, 0, 0));
        component->beforeStep();
        // Compares whether the pose arrived with whether it should have, so the cases where
        // nothing may travel are checked too. The body starts at x = 0, so 3 can only have come
        // from the node.
        EXPECT_EQ(positionOf(body).x == 3.0f, c.nodeDrivesBody) << "flags " << c.flags;
        // A height the node never had, so finding it on the node afterwards proves the body wrote
        // it.
        place(body, Vec3(0, 5, 0));
        component->afterStep();
        EXPECT_EQ(node->getPosition3D().y == 5.0f, c.bodyDrivesNode) << "flags " << c.flags;
        // Takes this case's node out of the scene so that its body does not stay in the world for
        // the next one.
        node->removeFromParent();
    }
}

TEST_F(Physics3DComponentTest, AChildsComponentPrecedesItsParentsAndTheSceneStepMovesBoth)
{
    Node* parent = boundNode(Vec3());
    Physics3DComponent* parentComponent = component;
    Physics3DRigidBody* parentBody = body;
    // Without gravity the parent stays at the origin, so a drop in the child's local height is the
    // child's own fall. The distance of 20 keeps the two balls from touching.
    parentBody->setGravity(Vec3());
    Node* child = boundNode(Vec3(), parent);
    child->setPosition3D(Vec3(0, 20, 0));
    const auto& components = world->getComponents();
    ASSERT_EQ(components.size(), 2u);
    // The child was bound second but is listed first: the order follows the node tree, not the
    // time of adding.
    EXPECT_EQ(components[0], component);
    EXPECT_EQ(components[1], parentComponent);

    for (int i = 0; i < 30; ++i) {
        stage.scene->stepPhysicsAndNavigation(1.0f / 60.0f);
    }
    EXPECT_LT(child->getPosition3D().y, 20.0f) << "the scene steps its world and the child falls";
    EXPECT_TRUE(near3(parent->getPosition3D(), Vec3()));
}

TEST_F(Physics3DComponentTest, ANodeThatLeavesAndComesBackIsAttachedAgain)
{
    Node* node = boundNode(Vec3());
    // Keeps the node, and with it the component and body, alive while no parent holds it. The
    // matching release comes only after the scene has taken the node back.
    node->retain();
    node->removeFromParent();
    EXPECT_FALSE(listed(body));
    EXPECT_FALSE(listed(component));
    // The body still names its world after leaving the world's list, so this pointer does not tell
    // whether the body is listed.
    EXPECT_EQ(body->getPhysicsWorld(), world);

    stage.scene->addChild(node);
    node->release();
    EXPECT_TRUE(component->isEnabled());
    EXPECT_TRUE(listed(body));
    EXPECT_TRUE(listed(component));

    // Enabling what is already enabled must not list the body twice. The off and on below then
    // take it out and put it back while the node stays in the scene.
    component->setEnabled(true);
    EXPECT_EQ(world->getObjects().size(), 1u) << "the same state changes nothing";
    component->setEnabled(false);
    EXPECT_FALSE(listed(body));
    component->setEnabled(true);
    EXPECT_TRUE(listed(body));
}

TEST_F(Physics3DComponentTest, TheSceneDrawsTheWorldsDebugViewOnlyWhileItIsOn)
{
    boundNode(Vec3());
    Renderer* renderer = stage.director->getRenderer();
    world->setDebugDrawEnabled(true);
    // The drawer is fetched while drawing is on and kept, so that its vertices can be inspected
    // after drawing is switched off.
    Physics3DDebugDrawer* drawer = world->getDebugDrawer();
    world->setDebugDrawEnabled(false);
    stage.scene->render(renderer, Mat4::IDENTITY, nullptr);
    EXPECT_TRUE(drawer->getVertices().empty());

    world->setDebugDrawEnabled(true);
    stage.scene->setPhysics3DDebugCamera(stage.scene->getDefaultCamera());
    stage.scene->render(renderer, Mat4::IDENTITY, nullptr);
    EXPECT_FALSE(drawer->getVertices().empty()) << "Bullet drew the ball's wireframe";
    // Rendering through the debug camera must not leave a visiting camera set behind it.
    EXPECT_EQ(Camera::getVisitingCamera(), nullptr);
    stage.scene->setPhysics3DDebugCamera(nullptr);
}

} // namespace
