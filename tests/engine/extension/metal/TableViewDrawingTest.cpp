/*
 * Renders one frame of a half-scrolled table view on the Metal device and checks, pixel by pixel,
 * that its rows are cut at the view's edges. The fixture gives the director a 128 x 128 drawable
 * with a black clear colour; the data source fills each row with one flat colour, so a pixel tells
 * which row covers it. A capture node in the same scene copies the finished frame into a byte
 * vector. The test waits for the GPU before it reads that vector.
 */
#include "../../base/DirectorStage.h"
#include "../../renderer/metal/MetalFixture.h"

#include "2d/LayerColor.h"
#include "base/AutoreleasePool.h"
#include "extension/TableView.h"
#include "renderer/CaptureScreenCommand.h"
#include "renderer/Renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <vector>

namespace {

// Registered during static initialisation, before the tests run; gtest owns the object, so nothing
// here deletes it.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new kite::test::MetalEnvironment);

using namespace kite;
using extension::TableView;
using extension::TableViewCell;
using Pixel = std::array<int, 4>;

constexpr int kSide = 128;

// Indexed by row modulo 3, so rows 0 and 3 are both red.
const Color4B rowColours[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};

// Rows of 20 points, each a cell covered by a colour layer of its own.
class ColourRows : public extension::TableViewDataSource {
public:
    Size tableCellSizeForIndex(TableView*, int64_t) override { return Size(100, 20); }
    TableViewCell* tableCellAtIndex(TableView* table, int64_t idx) override
    {
        TableViewCell* cell = table->dequeueCell();
        if (!cell) {
            cell = TableViewCell::create();
        }
        // A dequeued cell still has the layer of the row it showed before, so it is emptied before
        // the new colour goes in.
        cell->removeAllChildren();
        cell->addChild(LayerColor::create(rowColours[idx % 3], 100, 20));
        return cell;
    }
    int64_t numberOfCellsInTableView(TableView*) override { return 10; }
};

// Reads the drawable back once everything else of the frame is drawn.
class Capture : public Node {
public:
    static Capture* create() { return Node::createNode<Capture>(); }
    void draw(Renderer* renderer, const Mat4&, uint32_t) override
    {
        // The highest global order sorts the capture behind every other command of the frame.
        _command.init(FLT_MAX);
        _command.func = [this](const unsigned char* pixels, int width, int height) {
            // On null pixels or another size the image stays empty, and the test's size assertion
            // stops before any pixel is indexed.
            if (pixels && width == kSide && height == kSide) {
                image.assign(pixels, pixels + width * height * 4);
            }
        };
        renderer->addCommand(&_command);
    }
    std::vector<unsigned char> image;

private:
    // A member, because the renderer is handed its address and runs it after draw() has returned.
    CaptureScreenCallbackCommand _command;
};

// The director's own frame on the GPU: the scroll view clips through the
// window view's scissor, which belongs to the director's renderer.
class TableViewDrawingTest : public test::MetalFixture {
protected:
    void SetUp() override
    {
        MetalFixture::SetUp();
        setDrawableSize(kSide, kSide);
        director->setOpenGLView(test::HeadlessView::create(kSide, kSide));
        director->setProjection(Director::Projection::_2D);
        director->setClearColor(Color4F(0, 0, 0, 1));
    }
    void TearDown() override
    {
        pool.clear();
        director->end();
        director->mainLoop();
        ::mtl::waitForAllCommandBuffers();
        MetalFixture::TearDown();
    }

    static Pixel at(const std::vector<unsigned char>& image, int x, int y)
    {
        // Takes y upwards from the bottom, while the image starts with its top row: y = 93 is
        // image row 128 - 1 - 93 = 34.
        const unsigned char* p = &image[static_cast<size_t>((kSide - 1 - y) * kSide + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    AutoreleasePool pool;
    Director* director = Director::getInstance();
};

TEST_F(TableViewDrawingTest, RowsHalfScrolledOutAreCutAtTheViewsEdges)
{
    ColourRows rows;
    Scene* scene = Scene::create();
    // A 100 x 60 view at (14, 34): half of row 0 scrolled out at the top,
    // rows 1 and 2 whole, half of row 3 at the bottom.
    TableView* table = TableView::create(&rows, Size(100, 60));
    table->setVerticalFillOrder(TableView::VerticalFillOrder::TOP_DOWN);
    table->reloadData();
    table->setPosition(Vec2(14, 34));
    // Ten rows of 20 make 200 points in a 60 point view, so the lowest offset is 60 - 200 = -140
    // and this sets -130. Row 0, at 180 to 200 in the content, lands at 50 to 70 in the view and
    // at 84 to 104 in the window, where the view ends at 94.
    table->setContentOffset(Vec2(0, table->minContainerOffset().y + 10));
    scene->addChild(table);
    Capture* capture = Capture::create();
    scene->addChild(capture, 1);
    director->runWithScene(scene);
    director->mainLoop(1.0f / 60.0f);
    ::mtl::waitForAllCommandBuffers();
    ASSERT_EQ(capture->image.size(), static_cast<size_t>(kSide * kSide * 4));
    test::savePNG("table_view_clipped", capture->image.data(), kSide, kSide);

    const Pixel black{0, 0, 0, 255};
    const Pixel red{255, 0, 0, 255};
    const Pixel green{0, 255, 0, 255};
    const Pixel blue{0, 0, 255, 255};
    EXPECT_EQ(at(capture->image, 60, 94), black) << "row 0's upper half is clipped off above the view";
    EXPECT_EQ(at(capture->image, 60, 93), red) << "row 0's lower half shows at the top";
    EXPECT_EQ(at(capture->image, 60, 80), green);
    EXPECT_EQ(at(capture->image, 60, 60), blue);
    EXPECT_EQ(at(capture->image, 60, 34), red) << "row 3's upper half shows at the bottom";
    EXPECT_EQ(at(capture->image, 60, 33), black) << "row 3's lower half is clipped off below the view";
    // The view covers x from 14 to 113, so these four probes sit just outside and just inside its
    // left and right edges.
    EXPECT_EQ(at(capture->image, 13, 60), black);
    EXPECT_EQ(at(capture->image, 114, 60), black);
    EXPECT_EQ(at(capture->image, 113, 60), blue);
    EXPECT_EQ(at(capture->image, 14, 60), blue);
}

} // namespace
