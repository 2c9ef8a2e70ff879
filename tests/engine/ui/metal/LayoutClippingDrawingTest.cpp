/*
 * Draws clipping layouts and a scroll view through the director's own renderer and checks single
 * pixels of the captured frame. SetUp gives the director a headless view as large as the drawable,
 * so one point is one pixel, and drawWithDirector runs a whole frame for one node: clear, visit,
 * capture, render. The layouts come from clipping(), whose fill reaches past the clip on purpose,
 * so a sample outside a layout stays black only when the clip works. Sample coordinates count from
 * the bottom left, as node positions do.
 */
#include "../../2d/metal/NodeDrawing.h"
#include "../../base/DirectorStage.h"

#include "../../../support/SavePNG.h"

#include "2d/LayerColor.h"
#include "ui/Layout.h"
#include "ui/ScrollView.h"

namespace kite::test {

namespace {

using ui::Layout;

// Clipping layouts drawn by the director's renderer (whose render queues
// their groups use) into a 64 x 64 drawable.
class LayoutClippingDrawingTest : public NodeDrawing {
protected:
    void SetUp() override
    {
        NodeDrawing::SetUp();
        Director* director = Director::getInstance();
        director->setOpenGLView(HeadlessView::create(kSide, kSide));
        directorRenderer = director->getRenderer();
        directorRenderer->setViewPort(0, 0, kSide, kSide);
    }

    void TearDown() override { tearDownWithTheDirector(); }

    // Returns the frame as RGBA bytes, 64 x 64 x 4 = 16384 of them. When no frame of that size is
    // captured the expectation fails and zeros come back, so the caller's at() calls still read
    // inside the buffer.
    std::vector<unsigned char> drawWithDirector(const std::string& name, Node* node)
    {
        directorRenderer->beginFrame();
        // Commands run by global order, not by when they were added: the clear at -10000 goes
        // ahead of what the node queues, and the capture at FLT_MAX goes behind it and sees the
        // finished frame.
        directorRenderer->clear(ClearFlag::ALL, Color4F(0, 0, 0, 1), 1.0f, 0, -10000);
        // The node belongs to no scene, so the visit is handed an identity parent transform, and
        // the dirty flag makes the node work out its own.
        node->visit(directorRenderer, Mat4::IDENTITY, Node::TRANSFORM_DIRTY_FLAG);
        std::vector<unsigned char> captured;
        CaptureScreenCallbackCommand capture;
        capture.init(FLT_MAX);
        capture.func = [&](const unsigned char* pixels, int width, int height) {
            if (pixels && width == kSide && height == kSide) {
                captured.assign(pixels, pixels + width * height * 4);
            }
        };
        // The queue holds the address of this local command, and its callback writes into the
        // local vector, so both must stay alive until the render and the wait for the GPU are
        // over.
        directorRenderer->addCommand(&capture);
        directorRenderer->render();
        directorRenderer->endFrame();
        ::mtl::waitForAllCommandBuffers();
        EXPECT_EQ(captured.size(), static_cast<std::size_t>(kSide * kSide * 4));
        if (captured.size() != static_cast<std::size_t>(kSide * kSide * 4)) {
            captured.assign(kSide * kSide * 4, 0);
        }
        savePNG(name, captured.data(), kSide, kSide);
        return captured;
    }

    // A layout at (x, y) of size w x h clipping a colour layer that covers
    // the whole drawable.
    static Layout* clipping(Layout::ClippingType type, Rect rect, const Color4B& fill)
    {
        Layout* layout = Layout::create();
        layout->setPosition(rect.origin);
        layout->setContentSize(rect.size);
        layout->setClippingEnabled(true);
        layout->setClippingType(type);
        LayerColor* colour = LayerColor::create(fill, kSide, kSide);
        // Undoes the layout's offset, so the fill starts at the drawable's corner: a layout at (8,
        // 16) holds its fill at (-8, -16).
        colour->setPosition(Vec2(-rect.origin.x, -rect.origin.y));
        layout->addChild(colour);
        return layout;
    }

    // Owned by the director; fetched again in each SetUp and not deleted here.
    Renderer* directorRenderer = nullptr;
};

const Pixel kFullRed{255, 0, 0, 255};
const Pixel kGreen{0, 255, 0, 255};

// The layout covers x 8 .. 40 and y 16 .. 40. The first two samples are its lowest and highest
// corner pixels, the other four lie one pixel outside each edge.
TEST_F(LayoutClippingDrawingTest, ScissorKeepsTheContentInsideTheLayout)
{
    Layout* layout = clipping(Layout::ClippingType::SCISSOR, Rect(8, 16, 32, 24), Color4B(255, 0, 0, 255));
    const auto image = drawWithDirector("ui_layout_scissor", layout);
    EXPECT_TRUE(near(at(image, 8, 16), kFullRed, 0));
    EXPECT_TRUE(near(at(image, 39, 39), kFullRed, 0));
    EXPECT_TRUE(near(at(image, 7, 20), kBlack, 0));
    EXPECT_TRUE(near(at(image, 40, 20), kBlack, 0));
    EXPECT_TRUE(near(at(image, 20, 15), kBlack, 0));
    EXPECT_TRUE(near(at(image, 20, 40), kBlack, 0));
}

// The outer clip covers 8 .. 48 and the inner one 24 .. 56 on both axes, so green may show only in
// 24 .. 48, with (47, 47) as its last pixel.
TEST_F(LayoutClippingDrawingTest, NestedStencilClipsDrawOnlyTheIntersection)
{
    Layout* outer = clipping(Layout::ClippingType::STENCIL, Rect(8, 8, 40, 40), Color4B(255, 0, 0, 255));
    Layout* inner = clipping(Layout::ClippingType::STENCIL, Rect(24, 24, 32, 32), Color4B(0, 255, 0, 255));
    // clipping() placed it in drawable coordinates; as a child its position counts from the outer
    // corner, 24 - 8 = 16.
    inner->setPosition(Vec2(16, 16));
    outer->addChild(inner);
    const auto image = drawWithDirector("ui_layout_stencil_nested", outer);
    EXPECT_TRUE(near(at(image, 10, 10), kFullRed, 0));
    EXPECT_TRUE(near(at(image, 30, 30), kGreen, 0));
    EXPECT_TRUE(near(at(image, 47, 47), kGreen, 0));
    EXPECT_TRUE(near(at(image, 50, 30), kBlack, 0)) << "the inner clip sticks out of the outer one";
    EXPECT_TRUE(near(at(image, 4, 4), kBlack, 0));
}

TEST_F(LayoutClippingDrawingTest, StencilClipsSideBySideEachShowTheirOwnContent)
{
    Node* row = Node::create();
    row->addChild(clipping(Layout::ClippingType::STENCIL, Rect(4, 8, 24, 24), Color4B(255, 0, 0, 255)));
    Layout* right = clipping(Layout::ClippingType::STENCIL, Rect(36, 8, 24, 24), Color4B(0, 255, 0, 255));
    Layout* nested = clipping(Layout::ClippingType::STENCIL, Rect(44, 16, 8, 8), Color4B(0, 0, 255, 255));
    // Relative to the right layout: 44 - 36 = 8 and 16 - 8 = 8. The blue square then covers x 44
    // .. 52, y 16 .. 24.
    nested->setPosition(Vec2(8, 8));
    right->addChild(nested);
    row->addChild(right);
    const auto image = drawWithDirector("ui_layout_stencil_siblings", row);
    EXPECT_TRUE(near(at(image, 10, 20), kFullRed, 0));
    EXPECT_TRUE(near(at(image, 40, 12), kGreen, 0)) << "the second clip draws its content";
    EXPECT_TRUE(near(at(image, 59, 31), kGreen, 0));
    EXPECT_TRUE(near(at(image, 48, 20), Pixel{0, 0, 255, 255}, 0)) << "a clip nested in the second";
    EXPECT_TRUE(near(at(image, 32, 20), kBlack, 0)) << "between the two";
    EXPECT_TRUE(near(at(image, 40, 40), kBlack, 0));
}

TEST_F(LayoutClippingDrawingTest, AScrollViewShowsItsContentAndItsBar)
{
    ui::ScrollView* view = ui::ScrollView::create();
    view->setContentSize(Size(48, 48));
    view->setPosition(Vec2(8, 8));
    view->setInnerContainerSize(Size(48, 192));
    // The 8 puts the bar at x 56 - 8 = 48, where the samples are taken; the 4 is kept free at both
    // ends, which leaves a track of 48 - 2 x 4 = 40.
    view->setScrollBarPositionFromCornerForVertical(Vec2(8, 4));
    view->setScrollBarColor(Color3B(255, 255, 255));
    view->setScrollBarOpacity(255);
    LayerColor* content = LayerColor::create(Color4B(0, 0, 255, 255), 48, 192);
    view->addChild(content);
    // The bar shows at its opacity after each move.
    view->jumpToTop();
    const auto image = drawWithDirector("ui_scroll_view_bar", view);
    EXPECT_TRUE(near(at(image, 12, 30), Pixel{0, 0, 255, 255}, 0));
    EXPECT_TRUE(near(at(image, 4, 30), kBlack, 0));
    // The bar runs 8 left of the view's right edge, 40 x 48 / 192 = 10
    // long, at the top of its travel: its body covers y 50 - 10 .. 50.
    EXPECT_TRUE(near(at(image, 48, 45), Pixel{255, 255, 255, 255}, 0));
    // The same column below the bar shows the content again, so the bar does not fill its whole
    // track.
    EXPECT_TRUE(near(at(image, 48, 20), Pixel{0, 0, 255, 255}, 0));
}

} // namespace

} // namespace kite::test
