#include "../../2d/metal/NodeDrawing.h"

#include "navmesh/NavMesh.h"
#include "navmesh/NavMeshDebugDraw.h"
#include "platform/FileUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace kite;
using kite::test::NodeDrawing;
using kite::test::Pixel;

namespace {

// Draws the mesh's debug view when visited, as the scene does after its
// navigation debug camera.
class MeshNode : public Node {
public:
    static MeshNode* create(NavMesh* mesh)
    {
        auto* node = Node::createNode<MeshNode>();
        node->_mesh = mesh;
        return node;
    }
    void draw(Renderer* renderer, const Mat4&, uint32_t) override { _mesh->debugDraw(renderer); }

private:
    NavMesh* _mesh = nullptr;
};

class NavMeshDebugDrawingTest : public NodeDrawing {
protected:
    // The floor seen from above: x to the right, z up, 6.4 pixels a unit.
    void lookDown()
    {
        Mat4 projection;
        Mat4::createOrthographicOffCenter(0, 10, 0, 10, -100, 100, &projection);
        Mat4 down;
        Mat4::createRotationX(-static_cast<float>(M_PI) / 2.0f, &down);
        Director::getInstance()->loadMatrix(MatrixStackType::MATRIX_STACK_PROJECTION, projection * down);
    }
};

TEST_F(NavMeshDebugDrawingTest, TheFloorShowsItsPolygonsAndTheBorderStaysClear)
{
    const Data file =
        FileUtils::getInstance()->getDataFromFile(std::string(KITE_SOURCE_DIR) + "/fuzz/corpus/navmesh_tile_cache/floor.bin");
    ASSERT_FALSE(file.isNull());
    NavMesh* mesh = NavMesh::createWithData(file.getBytes(), static_cast<std::size_t>(file.getSize()), "none\n");
    ASSERT_NE(mesh, nullptr);
    mesh->setDebugDrawEnabled(true);
    lookDown();
    const std::vector<unsigned char> image = drawFrame({MeshNode::create(mesh)});
    ASSERT_EQ(image.size(), static_cast<std::size_t>(kSide * kSide * 4));
    kite::test::savePNG("navmesh_debug_floor", image.data(), kSide, kSide);
    // The walkable area's colour (0, 192, 255) at alpha 64 over black.
    EXPECT_EQ(at(image, 20, 40), (Pixel{0, 48, 64, 207})) << "a polygon covers the middle";
    EXPECT_EQ(at(image, 1, 1), (Pixel{0, 0, 0, 255})) << "the eroded border has no polygon";
    EXPECT_EQ(at(image, 62, 62), (Pixel{0, 0, 0, 255}));
    EXPECT_FALSE(mesh->getDebugDraw().getBatches().empty());
}

} // namespace
