/*
 * Feeds lines to the debug drawer and checks what reaches the graphics device. Each line is kept
 * as two coloured vertices, and submitting widens it into a band of two triangles drawn by a
 * single command. A test adds lines, calls frame() to submit and render, then reads the drawer's
 * buffers, the recorded draws or the renderer's state.
 */
#include "../renderer/ColourShaderStage.h"

#include "physics3d/Physics3DDebugDrawer.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kite;

namespace {

class Physics3DDebugDrawerTest : public test::ColourShaderStage {
protected:
    Physics3DDebugDrawerTest() { drawer = std::make_unique<Physics3DDebugDrawer>(); }

    // Submits and draws one frame; the draws the device saw.
    const std::vector<test::TestDraw>& frame()
    {
        drawer->submit(renderer);
        return renderFrame();
    }

    // Destroyed before the base class, so the drawer is gone by the time the stage tears itself
    // down.
    std::unique_ptr<Physics3DDebugDrawer> drawer;
};

TEST_F(Physics3DDebugDrawerTest, LinesBecomeOneDrawOfOpaqueVertices)
{
    EXPECT_EQ(drawer->getDebugMode(), 6145);
    drawer->drawLine(btVector3(0, 0, 0), btVector3(1, 0, 0), btVector3(1, 0, 0));
    drawer->drawLine(btVector3(0, 1, 0), btVector3(0, 2, 0), btVector3(0, 0.5f, 0));
    const uint32_t batches = renderer->getDrawnBatches();
    const std::vector<test::TestDraw>& draws = frame();
    ASSERT_EQ(drawer->getVertices().size(), 4u);
    // Vertices come in pairs, so index 2 is the start of the second line, whose green is 0.5.
    EXPECT_FLOAT_EQ(drawer->getVertices()[2].g, 0.5f);
    for (const auto& vertex : drawer->getVertices()) {
        EXPECT_FLOAT_EQ(vertex.a, 1.0f);
    }
    EXPECT_EQ(drawer->getCommand().getVertexDrawCount(), 12u) << "a band of two triangles a line";
    EXPECT_GE(renderer->getDrawnBatches(), batches + 1);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].primitiveType, backend::PrimitiveType::TRIANGLE);
    EXPECT_EQ(draws[0].count, 12u);
    EXPECT_EQ(draws[0].vertexBuffer->getSize(), 12u * sizeof(LineBandCorner));
    // The corners lie half a point to either side of the line, at -0.5 or 0.5.
    for (const LineBandCorner& corner : drawer->getBandCorners()) {
        EXPECT_FLOAT_EQ(std::abs(corner.across), 0.5f) << "one point wide";
    }
}

TEST_F(Physics3DDebugDrawerTest, AnEmptyFrameStillQueuesACommandOfNoVertices)
{
    drawer->drawContactPoint(btVector3(1, 2, 3), btVector3(0, 1, 0), 0.0f, 0, btVector3(1, 1, 1));
    ASSERT_EQ(drawer->getVertices().size(), 2u);
    EXPECT_FLOAT_EQ(drawer->getVertices()[0].y, drawer->getVertices()[1].y) << "distance 0: zero length";
    frame();
    EXPECT_EQ(drawer->getCommand().getVertexDrawCount(), 6u);
    // A cleared drawer still has to submit, because that brings the command's count from 6 down to
    // 0.
    drawer->clearLines();
    frame();
    EXPECT_EQ(drawer->getCommand().getVertexDrawCount(), 0u) << "the last frame's lines are gone";
}

TEST_F(Physics3DDebugDrawerTest, TheDepthTestIsOnAndCullingOffWhileTheLinesDrawAndBothRestoredAfter)
{
    const CustomCommand::CallBackFunc restore = drawer->getCommand().getAfterCallback();
    bool during = false;
    backend::CullMode cullingDuring = backend::CullMode::BACK;
    // Reads the state while the drawer's settings still apply, then runs the original callback,
    // which puts the old state back. Leaving out that call would break the restore checks below.
    drawer->getCommand().setAfterCallback([&] {
        during = renderer->getDepthTest();
        cullingDuring = renderer->getCullMode();
        restore();
    });
    // Starting once with the depth test off and once with it on shows that the earlier value comes
    // back, not a fixed one.
    for (const bool before : {false, true}) {
        during = !before;
        // Reset each round, so a callback that did not run would fail the check for NONE.
        cullingDuring = backend::CullMode::BACK;
        renderer->setDepthTest(before);
        renderer->setCullMode(backend::CullMode::BACK);
        drawer->drawLine(btVector3(0, 0, 0), btVector3(1, 1, 1), btVector3(1, 1, 1));
        frame();
        EXPECT_TRUE(during);
        EXPECT_EQ(cullingDuring, backend::CullMode::NONE) << "a band may face either way";
        EXPECT_EQ(renderer->getDepthTest(), before);
        EXPECT_EQ(renderer->getCullMode(), backend::CullMode::BACK);
    }
}

} // namespace
