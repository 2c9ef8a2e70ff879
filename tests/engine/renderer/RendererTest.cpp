/*
 * Checks how Director frames drive the renderer: when the command buffer is made and framed, what
 * a frame clears, and which depth settings the Director applies. The tests work on the Director's
 * own renderer and run frames by calling mainLoop by hand. A scene is set before the first frame,
 * and a view is needed before any command buffer exists.
 */
#include "TestDevice.h"

#include "../base/DirectorStage.h"

#include "renderer/Renderer.h"

#include <gtest/gtest.h>

using namespace kite;
using namespace kite::test;

namespace {

TEST(RendererTest, DirectorFramesDriveTheCommandBufferOncePerDrawnFrame)
{
    // Declared before the guard, the device is destroyed after it, so it is still installed while
    // the guard cleans up.
    InstalledTestDevice gpu;
    DirectorGuard guard;
    Director* director = Director::getInstance();
    director->runWithScene(Scene::create());
    director->mainLoop();
    EXPECT_EQ(gpu.device->calls.count("newCommandBuffer"), 0u) << "no command buffer before a view";

    director->setOpenGLView(HeadlessView::create(960, 640));
    ASSERT_NE(director->getRenderer()->getCommandBuffer(), nullptr);
    director->mainLoop();
    director->stopAnimation();
    director->mainLoop();
    director->startAnimation();
    director->mainLoop();
    // Three loops run with a view, but the one between stopAnimation and startAnimation draws
    // nothing, which leaves two begin and end pairs on a single command buffer.
    EXPECT_EQ(gpu.device->calls.only({"newCommandBuffer", "beginFrame", "endFrame"}),
              (std::vector<std::string>{"newCommandBuffer", "beginFrame", "endFrame", "beginFrame", "endFrame"}));
}

TEST(RendererTest, EveryFrameClearsWithTheDirectorsColourAndResetsTheDrawStats)
{
    DirectorGuard guard;
    Director* director = Director::getInstance();
    Renderer* renderer = director->getRenderer();
    director->setClearColor(Color4F(0.1f, 0.2f, 0.3f, 1.0f));
    director->runWithScene(Scene::create());
    // Stale counts are planted so that the zeros below prove a reset at work in the frame.
    renderer->addDrawnBatches(3);
    renderer->addDrawnVertices(300);
    director->mainLoop();

    EXPECT_EQ(renderer->getClearFlag(), ClearFlag::ALL);
    EXPECT_EQ(renderer->getClearColor(), Color4F(0.1f, 0.2f, 0.3f, 1.0f));
    EXPECT_EQ(renderer->getDrawnBatches(), 0u);
    EXPECT_EQ(renderer->getDrawnVertices(), 0u);

    renderer->clear(ClearFlag::DEPTH, Color4F(1, 1, 1, 1), 0.5f, 0, 0);
    renderer->render();
    EXPECT_EQ(renderer->getClearFlag(), ClearFlag::DEPTH);
    EXPECT_EQ(renderer->getClearColor(), Color4F(0.1f, 0.2f, 0.3f, 1.0f)) << "a depth clear keeps the colour";
    EXPECT_EQ(renderer->getClearDepth(), 0.0f) << "the clear values are the clear pass's own";
}

TEST(RendererTest, DirectorDepthTestUsesLessOrEqual)
{
    DirectorGuard guard;
    Director* director = Director::getInstance();
    Renderer* renderer = director->getRenderer();
    director->setDepthTest(true);
    EXPECT_TRUE(renderer->getDepthTest());
    EXPECT_EQ(renderer->getDepthCompareFunction(), backend::CompareFunction::LESS_EQUAL);
    // Applying the default state switches the depth test off again, so a caller that wants depth
    // must enable it afterwards.
    director->applyDefaultRenderState();
    EXPECT_FALSE(renderer->getDepthTest());
}

} // namespace
