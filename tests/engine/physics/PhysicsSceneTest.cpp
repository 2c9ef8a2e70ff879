/*
 * Checks how a scene, its physics world and the director work together. Two tests build their own
 * pool, view and scene by hand; the others take a ready scene and world from PhysicsStage, place
 * bodies on nodes and run frames. Results are read from the nodes as well as the bodies, so the
 * copy of transforms in both directions is covered along with the simulation.
 */
#include "PhysicsStage.h"

#include "physics/PhysicsShapes.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kite;

namespace {

TEST(PhysicsSceneTest, OnlyASceneMadeWithPhysicsHasAWorld)
{
    AutoreleasePool pool;
    // The view is set before any scene is made; the content size expected below is the view's 960
    // by 600.
    Director::getInstance()->setOpenGLView(test::HeadlessView::create(960, 600));
    EXPECT_EQ(Scene::create()->getPhysicsWorld(), nullptr);
    Scene* scene = Scene::createWithPhysics();
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->getPhysicsWorld(), nullptr);
    EXPECT_EQ(&scene->getPhysicsWorld()->getScene(), scene);
    EXPECT_EQ(scene->getContentSize(), Size(960, 600));
    EXPECT_EQ(scene->getPhysicsWorld()->getGravity(), Vec2(0, -98));
}

TEST(PhysicsSceneTest, AFallingBoxSettlesOnTheGround)
{
    PhysicsStage stage;
    PhysicsBody* ground = PhysicsBody::createEdgeSegment(Vec2(-400, 0), Vec2(400, 0));
    stage.place(ground, Vec2(480, 50));
    PhysicsBody* box = PhysicsBody::createBox(Size(40, 40), PhysicsMaterial{1, 0.2f, 0.8f});
    Node* node = stage.place(box, Vec2(480, 400), Size(40, 40));
    node->setRotation(10);
    stage.frames(600);
    // The ground lies at y 50 and the box is 40 high, so its centre rests at 50 + 20 = 70.
    EXPECT_NEAR(node->getPositionY(), 70, 1);
    EXPECT_NEAR(node->getPositionX(), 480, 100);
    EXPECT_LT(box->getVelocity().length(), 1);
    EXPECT_LT(std::fabs(box->getAngularVelocity()), 0.1f);
    // A square may come to rest on any side, so the angle is reduced modulo 90. A rotation of
    // 180.3 gives 0.3 and one of -89.8 gives 89.8, and both count as flat.
    const float settled = std::fmod(std::fabs(node->getRotation()), 90.0f);
    EXPECT_TRUE(settled < 1 || settled > 89) << node->getRotation();
}

TEST(PhysicsSceneTest, AMovedSceneEntersItsTransformOnce)
{
    PhysicsStage stage;
    stage.scene->setPosition(Vec2(100, 0));
    // Without gravity nothing but the transforms can move the body, which allows exact
    // comparisons.
    stage.world->setGravity(Vec2::ZERO);
    PhysicsBody* body = PhysicsBody::createCircle(5);
    Node* node = stage.place(body, Vec2(50, 50));
    stage.frames(1);
    // The body lives in world space: 100 from the scene plus 50 from the node. Applying the scene
    // twice would give 250.
    EXPECT_EQ(body->getPosition(), Vec2(150, 50));
    stage.frames(10);
    // Writing back must take the scene's offset out again, or the node would drift by 100 with
    // each frame.
    EXPECT_EQ(node->getPosition(), Vec2(50, 50));
}

TEST(PhysicsSceneTest, TheDirectorStepsTheRunningScene)
{
    AutoreleasePool pool;
    Director* director = Director::getInstance();
    director->setOpenGLView(test::HeadlessView::create(960, 600));
    Scene* scene = Scene::createWithPhysics();
    Node* node = Node::create();
    node->setPosition(Vec2(50, 500));
    node->addComponent(PhysicsBody::createCircle(5));
    scene->addChild(node);
    director->runWithScene(scene);
    for (int i = 0; i < 5; ++i) {
        director->mainLoop(1.0f / 60);
    }
    // Only the direction of the fall is checked, since five frames of 1/60 second move the node
    // very little.
    EXPECT_LT(node->getPositionY(), 500);
    director->end();
    director->mainLoop();
}

} // namespace
