#include "../../2d/metal/NodeDrawing.h"

#include "navmesh/NavMesh.h"
#include "navmesh/NavMeshDebugDraw.h"
#include "navmesh/NavMeshObstacle.h"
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
    // The floor seen along y from below: x to the right, z up, 6.4 pixels a
    // unit; a higher point lies farther.
    void lookAlongHeight()
    {
        Mat4 projection;
        Mat4::createOrthographicOffCenter(0, 10, 0, 10, -100, 100, &projection);
        Mat4 down;
        Mat4::createRotationX(-static_cast<float>(M_PI) / 2.0f, &down);
        Director::getInstance()->loadMatrix(MatrixStackType::MATRIX_STACK_PROJECTION, projection * down);
    }

    // The floor the tests build, with the geometry set given.
    static NavMesh* floorMesh(std::string_view geometry)
    {
        const Data file = FileUtils::getInstance()->getDataFromFile(std::string(KITE_SOURCE_DIR) +
                                                                    "/fuzz/corpus/navmesh_tile_cache/floor.bin");
        return file.isNull()
                   ? nullptr
                   : NavMesh::createWithData(file.getBytes(), static_cast<std::size_t>(file.getSize()), geometry);
    }
};

TEST_F(NavMeshDebugDrawingTest, TheFloorShowsItsPolygonsAndTheBorderStaysClear)
{
    NavMesh* mesh = floorMesh("none\n");
    ASSERT_NE(mesh, nullptr);
    mesh->setDebugDrawEnabled(true);
    lookAlongHeight();
    const std::vector<unsigned char> image = drawFrame({MeshNode::create(mesh)});
    ASSERT_EQ(image.size(), static_cast<std::size_t>(kSide * kSide * 4));
    kite::test::savePNG("navmesh_debug_floor", image.data(), kSide, kSide);
    // The walkable area's colour (0, 192, 255) at alpha 64 over black.
    EXPECT_EQ(at(image, 20, 40), (Pixel{0, 48, 64, 207})) << "a polygon covers the middle";
    EXPECT_EQ(at(image, 1, 1), (Pixel{0, 0, 0, 255})) << "the eroded border has no polygon";
    EXPECT_EQ(at(image, 62, 62), (Pixel{0, 0, 0, 255}));
    EXPECT_FALSE(mesh->getDebugDraw().getBatches().empty());
}

TEST_F(NavMeshDebugDrawingTest, AnObstacleAndAConnectionDrawOverTheFloor)
{
    NavMesh* mesh = floorMesh("c 2 0 2  8 0 8 0.5 1 0 1\n");
    ASSERT_NE(mesh, nullptr);
    NavMeshObstacle* obstacle = NavMeshObstacle::create(1.0f, 1.0f);
    Node* owner = Node::create();
    owner->addComponent(obstacle);
    owner->setPosition3D(Vec3(7, 0, 3));
    mesh->addObstacle(obstacle);
    ASSERT_NE(obstacle->getObstacleId(), -1);
    mesh->update(1.0f / 60.0f);
    mesh->setDebugDrawEnabled(true);
    lookAlongHeight();
    const std::vector<unsigned char> image = drawFrame({MeshNode::create(mesh)});
    ASSERT_EQ(image.size(), static_cast<std::size_t>(kSide * kSide * 4));
    kite::test::savePNG("navmesh_debug_obstacle_connection", image.data(), kSide, kSide);
    // The connection's arc (192, 0, 128) at alpha 192 over Detour's own line
    // of it and the floor.
    EXPECT_EQ(at(image, 32, 32), (Pixel{145, 22, 125, 199}));
    // The processed obstacle (255, 192, 0) darkened to 160/255 on its near
    // cap, alpha 192, over black: the floor is cut away around it.
    EXPECT_EQ(at(image, 45, 19), (Pixel{120, 90, 0, 208}));
    EXPECT_EQ(at(image, 20, 40), (Pixel{0, 48, 64, 207})) << "the floor away from both";
    mesh->removeObstacle(obstacle);
}

} // namespace
