/*
 * Exercises a scene's cameras on an event stage: the default camera a new scene brings, the order
 * and filtering of cameras during render, and the default camera's response to a projection
 * change. Drawing is observed through probe nodes that write to a shared log.
 */
#include "../base/EventStage.h"
#include "DrawProbe.h"

#include "2d/Camera.h"
#include "2d/Scene.h"
#include "renderer/Renderer.h"

#include <gtest/gtest.h>

using namespace kite;
using kite::test::DrawLog;
using kite::test::DrawProbe;

namespace {

class SceneTest : public ::testing::Test {
protected:
    // Declared before the stage and so destroyed after it, because probes in the stage's scene are
    // given this log's address.
    DrawLog log;
    EventStage stage;
};

TEST_F(SceneTest, ANewSceneCoversTheWindowWithItsDefaultCamera)
{
    Scene* scene = stage.scene;
    EXPECT_EQ(scene->getContentSize(), Size(960, EventStage::kViewHeight));
    ASSERT_EQ(scene->getCameras().size(), 1u);
    EXPECT_EQ(scene->getDefaultCamera()->getScene(), scene);
    EXPECT_EQ(Camera::getDefaultCamera(), scene->getDefaultCamera());
    EXPECT_EQ(Scene::create()->getDescription(), "<Scene | tag = -1>");
}

TEST_F(SceneTest, RenderDrawsOncePerVisibleCameraInRenderOrder)
{
    Scene* scene = stage.scene;
    Camera* user = Camera::create();
    user->setCameraFlag(CameraFlag::USER1);
    user->setDepth(1);
    // If it drew, this camera would come first because of its depth of -1, and b, whose mask
    // includes USER2, would be logged twice.
    Camera* hidden = Camera::create();
    hidden->setCameraFlag(CameraFlag::USER2);
    hidden->setDepth(-1);
    hidden->setVisible(false);
    scene->addChild(user);
    scene->addChild(hidden);
    scene->addChild(DrawProbe<Node>::create("a", &log));
    Node* b = DrawProbe<Node>::create("b", &log);
    b->setCameraMask(static_cast<unsigned short>(CameraFlag::USER1) | static_cast<unsigned short>(CameraFlag::USER2));
    scene->addChild(b);

    Renderer* renderer = stage.director->getRenderer();
    // A deliberately wrong viewport, so the size checks below pass only if render() sets it again.
    renderer->setViewPort(0, 0, 1, 1);
    log.clear();
    scene->render(renderer, Mat4::IDENTITY, nullptr);
    EXPECT_EQ(log.joined(), "a@1 b@2");
    EXPECT_EQ(Camera::getVisitingCamera(), nullptr);
    const Camera::Viewport& expected = Camera::getDefaultViewport();
    EXPECT_EQ(renderer->getViewport().width, static_cast<unsigned>(expected.width));
    EXPECT_EQ(renderer->getViewport().height, static_cast<unsigned>(expected.height));
    EXPECT_EQ(expected.width, 960);
}

TEST_F(SceneTest, AProjectionChangeReinitialisesTheDefaultCamera)
{
    // The pointer is taken before the change and read after it, which shows that the same camera
    // object is reconfigured, not replaced.
    Camera* camera = stage.scene->getDefaultCamera();
    EXPECT_EQ(camera->getType(), Camera::Type::ORTHOGRAPHIC);
    stage.director->setProjection(Director::Projection::_3D);
    EXPECT_EQ(camera->getType(), Camera::Type::PERSPECTIVE);
    EXPECT_NEAR(camera->getFOV(), 60, 1e-6);
}

} // namespace
