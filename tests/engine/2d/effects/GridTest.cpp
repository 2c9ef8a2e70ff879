/*
 * Checks the two grid meshes on their own, without actions: vertex and index layout, texture
 * coordinates, reuse counting, range checks and the capture of a node's drawing. Most tests create
 * a grid and read its vertices back. The capture test queues a probe node between beforeDraw() and
 * afterDraw(), inspects the render queues, then renders and compares what the probe and the device
 * recorded. Tests that change the director's window size or the installed device put it back
 * themselves, because the fixture's teardown still works with both.
 */
#include "EffectStage.h"

#include "2d/Grid.h"
#include "2d/Node.h"
#include "base/EventCustom.h"
#include "base/EventListenerCustom.h"
#include "renderer/CallbackCommand.h"
#include "renderer/Texture2D.h"

#include <vector>

namespace kite::test {

namespace {

using GridTest = EffectStage;

// A node whose drawing is one callback that notes the render target and
// projection it runs under.
class TargetProbe : public Node {
public:
    static TargetProbe* create() { return createNode<TargetProbe>(); }
    void draw(Renderer* renderer, const Mat4&, uint32_t) override
    {
        command.init(0);
        // Runs when the renderer executes the command, not when the node is visited. It therefore
        // records the target that the commands queued before it have set up by then.
        command.func = [this, renderer] {
            attachments.push_back(renderer->getColorAttachment());
            viewports.push_back(renderer->getViewport().width);
        };
        // The renderer is given the address of a member, so the node has to live until the queue
        // has been rendered.
        renderer->addCommand(&command);
    }
    CallbackCommand command;
    // Grows by one for each execution, so its size also tells how often the node was drawn.
    std::vector<Texture2D*> attachments;
    std::vector<uint32_t> viewports;
};

TEST_F(GridTest, SharedVertexMeshOfTwoByTwo)
{
    Grid3D* grid = Grid3D::create(Size(2, 2));
    ASSERT_NE(grid, nullptr);
    // Neighbouring cells share their corners: 3 * 3 points for 2 x 2 cells, and 2 * 2 * 6 = 24
    // indices.
    EXPECT_EQ(grid->getVertices().size(), 9u);
    ASSERT_EQ(grid->getIndices().size(), 24u);
    // For cell (0, 0) the corners are a = (0, 0) = 0, b = (1, 0) = 3, c = (1, 1) = 4 and d = (0,
    // 1) = 1.
    EXPECT_EQ(std::vector<uint16_t>(grid->getIndices().begin(), grid->getIndices().begin() + 6),
              (std::vector<uint16_t>{0, 3, 1, 3, 4, 1}))
        << "first cell: a, b, d, b, c, d with point (x, y) at x * 3 + y";
    // The 960 x 600 window's texture is 1024 x 1024; the mesh covers it all.
    EXPECT_EQ(grid->getTexture()->getPixelsWide(), 1024);
    EXPECT_EQ(grid->getTexture()->getPixelsHigh(), 1024);
    // Without a rectangle the step comes from the texture, 1024 / 2 = 512, and not from the
    // window's 960 x 600.
    EXPECT_EQ(grid->getStep(), Vec2(512, 512));
    EXPECT_EQ(grid->getVertex(Vec2(1, 2)), Vec3(512, 1024, 0));
    EXPECT_EQ(grid->getVertex(Vec2(2, 0)), Vec3(1024, 0, 0));
    EXPECT_FALSE(grid->isActive());
    EXPECT_EQ(grid->getReuseGrid(), 0);
}

TEST_F(GridTest, TiledMeshOfTwoByTwo)
{
    TiledGrid3D* grid = TiledGrid3D::create(Size(2, 2));
    ASSERT_NE(grid, nullptr);
    // Tiles share no vertices, so that each can move alone: 4 tiles * 4 corners = 16.
    EXPECT_EQ(grid->getVertices().size(), 16u);
    const std::vector<uint16_t>& indices = grid->getIndices();
    ASSERT_EQ(indices.size(), 24u);
    // Tile 1 owns vertices 4 to 7. Its two triangles are the pattern 0, 1, 2, 1, 2, 3 with 4
    // added.
    EXPECT_EQ(std::vector<uint16_t>(indices.begin() + 6, indices.begin() + 12),
              (std::vector<uint16_t>{4, 5, 6, 5, 6, 7}));
    const Quad3 tile = grid->getTile(Vec2(0, 1));
    EXPECT_EQ(tile.bl, Vec3(0, 512, 0)) << "tile number 1 is tile (0, 1)";
    EXPECT_EQ(tile.tr, Vec3(512, 1024, 0));
    EXPECT_EQ(grid->getVertices()[4], tile.bl);
}

TEST_F(GridTest, TextureCoordinatesFollowTheWindowAndTheFlippedFlag)
{
    stage.director->setWindowSizeInPoints(Size(1000, 700));
    // The texture size is settled at creation: 1000 and 700 both go up to 1024. The mesh follows
    // the given rectangle instead, so the coordinates cover only a part of the texture.
    Grid3D* grid = Grid3D::create(Size(1, 1), Rect(0, 0, 1000, 700));
    // Restored before the first assertion, so that a failing ASSERT cannot leave the director with
    // the other size.
    stage.director->setWindowSizeInPoints(Size(960, 600));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->getTexture()->getPixelsWide(), 1024);
    EXPECT_EQ(grid->getTexture()->getPixelsHigh(), 1024);
    EXPECT_TRUE(grid->isTextureFlipped()) << "a grid that made its own texture samples downwards";
    // Two floats for each vertex: vertex n has u at 2n and v at 2n + 1. With one cell, point (x,
    // y) is vertex x * 2 + y.
    const std::vector<float>& uv = grid->getTexCoordinates();
    // Point b = (1, 0) is vertex 2: u = 1000 / 1024, v = (1024 - 0) / 1024.
    EXPECT_FLOAT_EQ(uv[2 * 2], 1000.0f / 1024.0f);
    EXPECT_FLOAT_EQ(uv[2 * 2 + 1], 1.0f);
    // Point d = (0, 1) is vertex 1: v = (1024 - 700) / 1024.
    EXPECT_FLOAT_EQ(uv[1 * 2 + 1], 324.0f / 1024.0f);

    // The same value again keeps a deformation; a change rebuilds the mesh.
    grid->setVertex(Vec2(1, 1), Vec3(5, 5, 5));
    // The flag is already true here, so this call must not rebuild the mesh.
    grid->setTextureFlipped(true);
    EXPECT_EQ(grid->getVertex(Vec2(1, 1)), Vec3(5, 5, 5));
    grid->setTextureFlipped(false);
    EXPECT_EQ(grid->getVertex(Vec2(1, 1)), Vec3(1000, 700, 0));
    // Unflipped, v counts from the other end: 700 / 1024 for point (0, 1), where it was (1024 -
    // 700) / 1024.
    EXPECT_FLOAT_EQ(grid->getTexCoordinates()[1 * 2 + 1], 700.0f / 1024.0f);
}

TEST_F(GridTest, ReuseCopiesTheDeformationWhileTheCountLasts)
{
    Grid3D* grid = Grid3D::create(Size(2, 2));
    ASSERT_NE(grid, nullptr);
    const Vec3 moved(1, 2, 3);
    grid->setVertex(Vec2(1, 1), moved);
    grid->reuse();
    EXPECT_EQ(grid->getBaseVertex(Vec2(1, 1)), Vec3(512, 512, 0)) << "count 0: base untouched";

    grid->setReuseGrid(2);
    // Each call with a count above 0 copies the current vertices to the base and takes one off: 2,
    // 1, 0. The call at 0 must leave the count there and not let it go negative.
    grid->reuse();
    EXPECT_EQ(grid->getBaseVertex(Vec2(1, 1)), moved);
    EXPECT_EQ(grid->getReuseGrid(), 1);
    grid->reuse();
    EXPECT_EQ(grid->getReuseGrid(), 0);
    grid->reuse();
    EXPECT_EQ(grid->getReuseGrid(), 0);

    TiledGrid3D* tiles = TiledGrid3D::create(Size(2, 2));
    ASSERT_NE(tiles, nullptr);
    Quad3 quad = tiles->getTile(Vec2(1, 1));
    quad.tr.z = 9;
    // getTile() hands out a copy, so the changed corner only reaches the grid through setTile().
    tiles->setTile(Vec2(1, 1), quad);
    tiles->setReuseGrid(1);
    tiles->reuse();
    EXPECT_EQ(tiles->getBaseTile(Vec2(1, 1)).tr.z, 9);
}

TEST_F(GridTest, RefusedSizesAndPositions)
{
    // Half a cell counts as none. As tiles, 200 x 200 needs 160000 vertices, beyond what uint16_t
    // indices can address; the shared mesh refuses the size too, although its 201 * 201 = 40401
    // points would fit.
    for (const Size& size : {Size(0, 4), Size(4, 0), Size(0.5f, 2), Size(-1, 3), Size(200, 200)}) {
        EXPECT_EQ(Grid3D::create(size), nullptr) << size.width << " x " << size.height;
        EXPECT_EQ(TiledGrid3D::create(size), nullptr) << size.width << " x " << size.height;
    }
    // An explicit null texture is refused and not replaced by one the grid makes itself.
    EXPECT_EQ(TiledGrid3D::create(Size(2, 2), nullptr, false), nullptr);

    Grid3D* grid = Grid3D::create(Size(2, 2));
    TiledGrid3D* tiles = TiledGrid3D::create(Size(2, 2));
    ASSERT_TRUE(grid && tiles);
    const std::vector<Vec3> before = grid->getVertices();
    // The points of a 2 x 2 mesh run from 0 to 2, so 3 lies outside. The -0.5 must be refused and
    // not cut to row 0. A read outside gives zero, a write does nothing.
    for (const Vec2& outside : {Vec2(3, 0), Vec2(0, 3), Vec2(-1, 0), Vec2(0, -0.5f)}) {
        EXPECT_EQ(grid->getVertex(outside), Vec3());
        grid->setVertex(outside, Vec3(7, 7, 7));
    }
    EXPECT_EQ(grid->getVertices(), before);
    EXPECT_EQ(grid->getVertex(Vec2(2, 2)), Vec3(1024, 1024, 0)) << "the far corner is a grid point";

    const std::vector<Vec3> tilesBefore = tiles->getVertices();
    // Tiles run only from 0 to 1, so 2 is outside here although it is a valid point of the shared
    // mesh.
    for (const Vec2& outside : {Vec2(2, 0), Vec2(0, 2), Vec2(-1, 1)}) {
        EXPECT_EQ(tiles->getTile(outside).tr, Vec3());
        tiles->setTile(outside, Quad3{Vec3(1, 1, 1), Vec3(1, 1, 1), Vec3(1, 1, 1), Vec3(1, 1, 1)});
    }
    EXPECT_EQ(tiles->getVertices(), tilesBefore);
}

TEST_F(GridTest, NoTextureWithoutADevice)
{
    // Kept alive while uninstalled: the director's renderer still holds
    // buffers that log to it.
    gpu.device->retain();
    backend::Device::setInstance(nullptr);
    EXPECT_EQ(Grid3D::create(Size(2, 2)), nullptr);
    EXPECT_EQ(TiledGrid3D::create(Size(2, 2), Rect(0, 0, 10, 10)), nullptr);
    backend::Device::setInstance(gpu.device);
    // Only after the device is installed again, since until then this reference may be the one
    // that keeps it alive.
    gpu.device->release();
}

TEST_F(GridTest, DeactivatingReappliesTheDirectorsProjection)
{
    int changes = 0;
    auto* listener = EventListenerCustom::create(Director::EVENT_PROJECTION_CHANGED, [&](EventCustom*) { ++changes; });
    stage.dispatcher->addEventListenerWithPriority(listener, 1);
    Grid3D* grid = Grid3D::create(Size(1, 1));
    ASSERT_NE(grid, nullptr);
    grid->setActive(true);
    EXPECT_EQ(changes, 0) << "switching on only stores the flag";
    grid->setActive(false);
    EXPECT_EQ(changes, 1) << "even a grid that never captured re-applies it";
    EXPECT_EQ(stage.director->getProjection(), Director::Projection::_2D);
    // The callback refers to the local counter, so it has to be gone before the test returns.
    stage.dispatcher->removeEventListener(listener);
}

// The before-draw callback, the clear, the node's drawing and the after-draw
// callback lie in the grid's queue; the blit follows the group command.
TEST_F(GridTest, CaptureOrderOnTheRecordingDevice)
{
    TiledGrid3D* grid = TiledGrid3D::create(Size(2, 2));
    ASSERT_NE(grid, nullptr);
    TargetProbe* node = TargetProbe::create();
    Renderer* r = renderer();
    // The checks below count commands and index them from 0, so nothing may be left from earlier.
    r->clearQueues();

    grid->setActive(true);
    grid->beforeDraw();
    // Between beforeDraw() and afterDraw() the grid's own queue is the current one, which is how
    // the probe's command lands there and not in the main queue.
    node->visit(r, Mat4::IDENTITY, 0);
    grid->afterDraw(node);

    const RenderQueue& main = r->getRenderQueue(0);
    ASSERT_EQ(main.size(), 4u);
    EXPECT_EQ(main.getCommand(0), &grid->getGroupCommand());
    EXPECT_EQ(main.getCommand(1)->getType(), RenderCommand::Type::CALLBACK_COMMAND);
    EXPECT_EQ(main.getCommand(2), &grid->getDrawCommand());
    EXPECT_EQ(main.getCommand(3)->getType(), RenderCommand::Type::CALLBACK_COMMAND);

    const RenderQueue& captured = r->getRenderQueue(grid->getGroupCommand().getRenderQueueID());
    ASSERT_EQ(captured.size(), 4u);
    EXPECT_EQ(captured.getCommand(0)->getType(), RenderCommand::Type::CALLBACK_COMMAND);
    EXPECT_EQ(captured.getCommand(1)->getType(), RenderCommand::Type::CALLBACK_COMMAND) << "the clear";
    EXPECT_EQ(captured.getCommand(2), &node->command);
    EXPECT_EQ(captured.getCommand(3)->getType(), RenderCommand::Type::CALLBACK_COMMAND);

    Texture2D* outside = r->getColorAttachment();
    // Drops draws logged earlier, so that the last entry after rendering is sure to come from this
    // frame.
    device->lastCommandBuffer->draws.clear();
    r->render();
    ASSERT_EQ(node->attachments.size(), 1u);
    EXPECT_EQ(node->attachments[0], grid->getTexture()) << "the node draws into the grid's texture";
    EXPECT_EQ(node->viewports[0], 960u) << "over the window's pixels";
    EXPECT_EQ(r->getColorAttachment(), outside) << "the render target is restored";
    EXPECT_EQ(stage.director->getProjection(), Director::Projection::_2D);

    // The mesh was drawn with the grid's texture, 2 x 2 tiles of 6 indices.
    const std::vector<TestDraw>& draws = device->lastCommandBuffer->draws;
    ASSERT_FALSE(draws.empty());
    const TestDraw& mesh = draws.back();
    EXPECT_TRUE(mesh.indexed);
    EXPECT_EQ(mesh.count, 24u);
    EXPECT_EQ(mesh.fragmentTextures.at(0), grid->getTexture()->getBackendTexture());
}

} // namespace

} // namespace kite::test
