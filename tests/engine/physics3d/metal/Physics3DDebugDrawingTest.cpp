/*
 * Renders the debug drawer's lines to an image and checks single pixels for colour, position and
 * width. Tests queue lines in a drawer on the stack, and a small node hands them to the renderer
 * when the frame visits it. One fixture draws at one pixel per point; the other gives the director
 * a view of density 2 and a drawable twice as large, while the projection still spans the same
 * points.
 */
#include "../../2d/metal/NodeDrawing.h"
#include "../../base/DirectorStage.h"

#include "physics3d/Physics3DDebugDrawer.h"

#include <gtest/gtest.h>

using namespace kite;
using kite::test::NodeDrawing;
using kite::test::Pixel;

namespace {

// Submits the drawer's lines when visited, as the scene's debug pass does.
class DrawerNode : public Node {
public:
    // The node keeps a plain pointer, so the drawer must outlive the frame that draws the node.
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
    // A coordinate ending in .5 is the centre of a pixel: a line one wide at y = 8.5 covers 8 to
    // 9, which is exactly row 8.
    drawer.drawLine(btVector3(8, 8.5f, 0), btVector3(56, 8.5f, 0), btVector3(1, 0, 0));
    drawer.drawLine(btVector3(40.5f, 16, 0), btVector3(40.5f, 56, 0), btVector3(0, 1, 0));
    // The normal runs up from y = 20 for 20 units and ends at 40, so row 30 is blue and row 45 is
    // still background.
    drawer.drawContactPoint(btVector3(20.5f, 20, 0), btVector3(0, 1, 0), 20.0f, 0, btVector3(0, 0, 1));
    // Sets a known state, which the last check expects to find again after the frame.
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

// The same drawn on a view of twice the usual density, 64 points across
// in 128 pixels.
class Physics3DDebugDensityTest : public NodeDrawing {
protected:
    void SetUp() override
    {
        NodeDrawing::SetUp();
        kite::test::HeadlessView* view = kite::test::HeadlessView::create(kSide, kSide);
        view->density = 2.0f;
        Director::getInstance()->setOpenGLView(view);
        useDrawable(2 * kSide, 2 * kSide);
        // Spans kSide points over 2 * kSide pixels, so one point covers two pixels each way.
        Mat4 projection;
        Mat4::createOrthographicOffCenter(0, kSide, 0, kSide, -1024, 1024, &projection);
        Director::getInstance()->loadMatrix(MatrixStackType::MATRIX_STACK_PROJECTION, projection);
    }
    void TearDown() override { tearDownWithTheDirector(); }

    // Rows (from the bottom) of the column, or columns of the row, whose
    // pixel is lit, in a drawable of 128 pixels square.
    static std::vector<int> lit(const std::vector<unsigned char>& image, int fixed, bool column)
    {
        constexpr int side = 2 * kSide;
        std::vector<int> found;
        for (int i = 0; i < side; ++i) {
            const int x = column ? fixed : i;
            const int y = column ? i : fixed;
            // The image stores its top row first, four bytes a pixel, so y is flipped. For column
            // 60 and y = 16 the row is 127 - 16 = 111 and the offset (111 * 128 + 60) * 4 = 57072.
            const unsigned char* p = &image[static_cast<std::size_t>((side - 1 - y) * side + x) * 4];
            // Alpha is left out, as the background is opaque black.
            if (p[0] || p[1] || p[2]) {
                found.push_back(i);
            }
        }
        return found;
    }
};

TEST_F(Physics3DDebugDensityTest, ALineIsOnePointWideAtTwiceTheDensity)
{
    Physics3DDebugDrawer drawer;
    drawer.drawLine(btVector3(8, 8.5f, 0), btVector3(56, 8.5f, 0), btVector3(1, 0, 0));
    drawer.drawLine(btVector3(40.5f, 16, 0), btVector3(40.5f, 56, 0), btVector3(0, 1, 0));
    const std::vector<unsigned char> image = drawFrame({DrawerNode::create(&drawer)});
    ASSERT_EQ(image.size(), static_cast<std::size_t>(4 * kSide * kSide * 4));
    kite::test::savePNG("physics3d_debug_lines_density_2", image.data(), 2 * kSide, 2 * kSide);
    // Column 60 is 30 points across, clear of the vertical line. The horizontal one covers 8 to 9
    // points, which doubles to pixel rows 16 and 17.
    EXPECT_EQ(lit(image, 60, true), (std::vector<int>{16, 17})) << "the horizontal line, 30 points in";
    EXPECT_EQ(lit(image, 80, false), (std::vector<int>{80, 81})) << "the vertical line, 40 points up";
}

} // namespace
