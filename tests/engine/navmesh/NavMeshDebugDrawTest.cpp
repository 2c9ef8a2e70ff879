/*
 * Feeds Detour's debug-draw interface with batches and checks the vertices collected and the draws
 * that reach a recording test device. Vertices of all batches share one buffer; line batches are
 * also expanded into a second buffer of bands, two triangles to a segment. Each test fills the
 * sink between begin and end, and most then render one frame and inspect its draws. The last one
 * goes through a whole mesh, whose debug view has to be enabled first.
 */
#include "../renderer/ColourShaderStage.h"
#include "NavMeshStage.h"

#include "navmesh/NavMeshDebugDraw.h"

#include <DebugDraw.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using namespace kite;

namespace {

class NavMeshDebugDrawTest : public test::ColourShaderStage {
protected:
    // Made in the constructor's body, after the base has set up the renderer and the device. Being
    // declared after the pool, the sink is also destroyed before it.
    NavMeshDebugDrawTest() { sink = std::make_unique<NavMeshDebugDraw>(); }

    // The draws of this frame alone.
    const std::vector<test::TestDraw>& frame(NavMeshDebugDraw& draw)
    {
        // Without this, draws recorded earlier in the same test would be counted again.
        gpu.device->lastCommandBuffer->draws.clear();
        draw.draw(renderer);
        return renderFrame();
    }

    void batch(int kind, int vertices, float size = 1.0f)
    {
        sink->begin(kind, size);
        for (int i = 0; i < vertices; ++i) {
            // The colour converts to exact or easily checked floats: 255 gives 1, 51 gives 51 /
            // 255 = 0.2 and 128 gives about 0.502.
            sink->vertex(static_cast<float>(i), 0, 0, duRGBA(255, 0, 51, 128));
        }
        sink->end();
    }

    AutoreleasePool pool;
    std::unique_ptr<NavMeshDebugDraw> sink;
};

TEST_F(NavMeshDebugDrawTest, BatchesCollectOnlyBetweenBeginAndEnd)
{
    // No batch is open, so this vertex must leave no trace: the batch below starts at vertex 0.
    sink->vertex(9, 9, 9, 0xFFFFFFFF);
    sink->begin(DU_DRAW_LINES, 2.0f);
    sink->vertex(0, 0, 0, duRGBA(255, 0, 51, 128));
    // Neither the kind nor the size of this nested begin counts, but the vertex after it still
    // joins the open line batch, which ends with two. The first end closes it and the second finds
    // nothing open.
    sink->begin(DU_DRAW_TRIS, 1.0f);
    sink->vertex(1, 0, 0, duRGBA(255, 0, 51, 128));
    sink->end();
    sink->end();
    ASSERT_EQ(sink->getBatches().size(), 1u);
    const NavMeshDebugDraw::Batch& only = *sink->getBatches()[0];
    EXPECT_EQ(only.primitive, backend::PrimitiveType::LINE) << "a begin inside a batch is ignored";
    EXPECT_EQ(only.firstVertex, 0u);
    EXPECT_EQ(only.endVertex, 2u);
    EXPECT_FLOAT_EQ(only.size, 2.0f);
    const NavMeshDebugDraw::Vertex& v = sink->getVertices()[0];
    EXPECT_FLOAT_EQ(v.r, 1.0f);
    EXPECT_FLOAT_EQ(v.g, 0.0f);
    EXPECT_NEAR(v.b, 0.2f, 1e-6f);
    EXPECT_NEAR(v.a, 128.0f / 255.0f, 1e-6f);
}

TEST_F(NavMeshDebugDrawTest, EachBatchDrawsOnceOverOneBufferAndTheStateComesBack)
{
    batch(DU_DRAW_LINES, 4, 3.0f);
    batch(DU_DRAW_POINTS, 5);
    // Applies to the batches begun from here on, so the triangles carry it and the lines before do
    // not.
    sink->depthMask(false);
    batch(DU_DRAW_TRIS, 6);
    batch(DU_DRAW_TRIS, 0);
    // Four states unlike those the batches need, so that the checks at the end show they were put
    // back and not merely left alone.
    renderer->setDepthTest(false);
    renderer->setDepthWrite(true);
    renderer->setCullMode(backend::CullMode::BACK);
    renderer->setDepthCompareFunction(backend::CompareFunction::GREATER);
    const uint32_t batches = renderer->getDrawnBatches();
    const std::vector<test::TestDraw>& draws = frame(*sink);
    ASSERT_EQ(draws.size(), 2u) << "points and empty batches are not drawn";
    EXPECT_EQ(draws[0].primitiveType, backend::PrimitiveType::TRIANGLE) << "lines are drawn as bands";
    EXPECT_EQ(draws[0].start, 0u);
    EXPECT_EQ(draws[0].count, 12u) << "two triangles a segment";
    EXPECT_EQ(draws[0].vertexBuffer, sink->getBandBuffer());
    EXPECT_EQ(draws[1].primitiveType, backend::PrimitiveType::TRIANGLE);
    // The undrawn points still take up room in the shared buffer: 4 line vertices and 5 points
    // come before the first triangle vertex.
    EXPECT_EQ(draws[1].start, 9u);
    EXPECT_EQ(draws[1].count, 6u);
    EXPECT_EQ(draws[1].vertexBuffer, sink->getVertexBuffer());
    EXPECT_NE(draws[0].programState, draws[1].programState);
    EXPECT_TRUE(draws[0].depthStencilState->getDepthStencilInfo().depthTestEnabled);
    EXPECT_FALSE(draws[1].depthStencilState->getDepthStencilInfo().depthWriteEnabled) << "the batch's depth mask";
    EXPECT_GE(renderer->getDrawnBatches(), batches + 2);
    EXPECT_FALSE(renderer->getDepthTest());
    EXPECT_TRUE(renderer->getDepthWrite());
    EXPECT_EQ(renderer->getCullMode(), backend::CullMode::BACK);
    EXPECT_EQ(renderer->getDepthCompareFunction(), backend::CompareFunction::GREATER);
}

TEST_F(NavMeshDebugDrawTest, TheBufferGrowsForMoreVerticesAndDrawsPast65535)
{
    batch(DU_DRAW_LINES, 4);
    frame(*sink);
    backend::Buffer* small = sink->getVertexBuffer();
    // Batches stay in the sink after a frame, so it is emptied before the next set.
    sink->clear();
    batch(DU_DRAW_LINES, 2);
    frame(*sink);
    EXPECT_EQ(sink->getVertexBuffer(), small) << "fewer vertices reuse the buffer";

    sink->clear();
    // Makes 35000 segments and 35000 * 6 = 210000 band corners. The triangles then start at vertex
    // 70000, which a 16-bit index could not reach.
    batch(DU_DRAW_LINES, 70000);
    batch(DU_DRAW_TRIS, 3);
    const std::vector<test::TestDraw>& draws = frame(*sink);
    EXPECT_EQ(sink->getVertexBuffer()->getSize(), 70003u * sizeof(NavMeshDebugDraw::Vertex));
    EXPECT_EQ(sink->getBandBuffer()->getSize(), 35000u * 6u * sizeof(LineBandCorner));
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].count, 210000u);
    EXPECT_EQ(draws[1].start, 70000u);
}

// Each corner of a band carries both ends of its segment, in order, the
// colour of its own end and half the width across, one point when none is
// asked for; an unpaired last end draws nothing.
TEST_F(NavMeshDebugDrawTest, EachCornerOfABandHoldsItsSegmentItsSideAndItsEndsColour)
{
    // A width of 0 stands for none asked for, and the third vertex below has no partner, so 6
    // corners are expected.
    sink->begin(DU_DRAW_LINES, 0.0f);
    sink->vertex(1, 2, 3, duRGBA(255, 0, 0, 255));
    sink->vertex(4, 5, 6, duRGBA(0, 0, 255, 255));
    sink->vertex(7, 8, 9, duRGBA(0, 255, 0, 255));
    sink->end();
    frame(*sink);
    const std::vector<LineBandCorner>& corners = sink->getBandCorners();
    ASSERT_EQ(corners.size(), 6u);
    // Counts corners by end (first or second) and by side of the line (negative or positive).
    int sides[2][2] = {};
    for (const LineBandCorner& corner : corners) {
        EXPECT_EQ((std::array<float, 6>{corner.x, corner.y, corner.z, corner.otherX, corner.otherY, corner.otherZ}),
                  (std::array<float, 6>{1, 2, 3, 4, 5, 6}));
        const bool second = corner.end > 0.5f;
        EXPECT_EQ(corner.r, second ? 0.0f : 1.0f);
        EXPECT_EQ(corner.b, second ? 1.0f : 0.0f);
        EXPECT_EQ(std::abs(corner.across), 0.5f);
        ++sides[second][corner.across > 0.0f];
    }
    // Two triangles over four distinct corners repeat two of them, so each count is tested for
    // being nonzero, not for a fixed number.
    EXPECT_TRUE(sides[0][0] && sides[0][1] && sides[1][0] && sides[1][1]) << "both sides at both ends";
}

TEST_F(NavMeshDebugDrawTest, AMeshDrawsItsViewOnlyWhileEnabled)
{
    const kite::test::NavMeshFiles files("debug", kite::test::buildFloorTileCacheFile(), kite::test::floorGeometry());
    NavMesh* mesh = NavMesh::create(files.tilePath, files.geometryPath);
    ASSERT_NE(mesh, nullptr);
    // While disabled, the call must neither collect batches nor queue a draw.
    mesh->debugDraw(renderer);
    renderer->beginFrame();
    renderer->render();
    renderer->endFrame();
    EXPECT_TRUE(gpu.device->lastCommandBuffer->draws.empty());
    EXPECT_TRUE(mesh->getDebugDraw().getBatches().empty());

    mesh->setDebugDrawEnabled(true);
    mesh->debugDraw(renderer);
    renderer->beginFrame();
    renderer->render();
    renderer->endFrame();
    EXPECT_FALSE(gpu.device->lastCommandBuffer->draws.empty());
    EXPECT_FALSE(mesh->getDebugDraw().getBatches().empty());
}

} // namespace
