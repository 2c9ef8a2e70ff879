#include "../../2d/metal/NodeDrawing.h"

#include "physics3d/Physics3DDebugDrawer.h"

#include <gtest/gtest.h>

using namespace kite;
using kite::test::NodeDrawing;
using kite::test::Pixel;

namespace {

// Submits the drawer's lines when visited, as the scene's debug pass does.
class DrawerNode : public Node {
public:
    static DrawerNode* create(Physics3DDebugDrawer* drawer)
    {
        auto* node = Node::createNode<DrawerNode>();
        node->_drawer = drawer;
        return node;
    }
    void draw(Renderer* renderer, const Mat4&, uint32_t) override { _drawer->submit(renderer); }

private:
    Physics3DDebugDrawer* _drawer = nullptr;
};

using Physics3DDebugDrawingTest = NodeDrawing;

TEST_F(Physics3DDebugDrawingTest, LinesDrawInTheirColoursAtFullAlpha)
{
    Physics3DDebugDrawer drawer;
    drawer.drawLine(btVector3(8, 8.5f, 0), btVector3(56, 8.5f, 0), btVector3(1, 0, 0));
    drawer.drawLine(btVector3(40.5f, 16, 0), btVector3(40.5f, 56, 0), btVector3(0, 1, 0));
    drawer.drawContactPoint(btVector3(20.5f, 20, 0), btVector3(0, 1, 0), 20.0f, 0, btVector3(0, 0, 1));
    renderer->setDepthTest(false);
    const std::vector<unsigned char> image = drawFrame({DrawerNode::create(&drawer)});
    ASSERT_EQ(image.size(), static_cast<std::size_t>(kSide * kSide * 4));
    kite::test::savePNG("physics3d_debug_lines", image.data(), kSide, kSide);
    EXPECT_EQ(at(image, 30, 8), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(at(image, 40, 40), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(at(image, 20, 30), (Pixel{0, 0, 255, 255})) << "the contact point's normal, 20 long";
    EXPECT_EQ(at(image, 20, 45), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(at(image, 30, 30), (Pixel{0, 0, 0, 255}));
    EXPECT_FALSE(renderer->getDepthTest()) << "restored after the lines";
}

} // namespace
