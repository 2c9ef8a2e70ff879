#include "NodeDrawing.h"

#include "2d/DrawNode.h"

#include <cmath>

namespace kite::test {

namespace {

using LineWidthDrawingTest = NodeDrawing;

constexpr int kPoints = 32;

// Rows (from the bottom) and columns of a drawable of the given pixels a
// point whose pixel is green.
struct Covered {
    int firstRow = -1;
    int lastRow = -1;
    int firstColumn = -1;
    int lastColumn = -1;
};

Covered greenPixels(const std::vector<unsigned char>& image, int side)
{
    Covered covered;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const unsigned char* p = &image[static_cast<std::size_t>((side - 1 - y) * side + x) * 4];
            if (p[1] < 128) {
                continue;
            }
            if (covered.firstRow < 0) {
                covered.firstRow = y;
            }
            covered.lastRow = y;
            covered.firstColumn = covered.firstColumn < 0 ? x : std::min(covered.firstColumn, x);
            covered.lastColumn = std::max(covered.lastColumn, x);
        }
    }
    return covered;
}

TEST_F(LineWidthDrawingTest, ALineCoversItsWidthInPointsAtEveryDensity)
{
    // A band's edges sit off the pixel centres at each density, so the rows
    // it covers are one answer on every rasteriser: y ± width / 2, times the
    // density, holds the pixel centres of these rows.
    const struct {
        float density;
        float width;
        float y;
        int firstRow;
        int lastRow;
    } cases[] = {
        {1.0f, 2.0f, 16.2f, 15, 16}, {1.5f, 2.0f, 16.2f, 23, 25}, {2.0f, 2.0f, 16.2f, 30, 33},
        {1.0f, 0.0f, 16.2f, 16, 16}, {2.0f, 0.0f, 16.2f, 31, 32}, {1.5f, 4.0f, 16.2f, 21, 26},
        {2.0f, 4.0f, 16.2f, 28, 35},
    };
    for (const auto& c : cases) {
        const int side = static_cast<int>(std::lround(kPoints * c.density));
        useDrawable(side, side);
        Mat4 projection;
        Mat4::createOrthographicOffCenter(0, kPoints, 0, kPoints, -1024, 1024, &projection);
        Director::getInstance()->loadMatrix(MatrixStackType::MATRIX_STACK_PROJECTION, projection);
        DrawNode* line = DrawNode::create(c.width);
        line->drawLine(Vec2(4, c.y), Vec2(28, c.y), Color4F(0, 1, 0, 1));
        const std::vector<unsigned char> image = drawFrame({line});
        ASSERT_EQ(image.size(), static_cast<std::size_t>(side * side * 4));
        const Covered covered = greenPixels(image, side);
        EXPECT_EQ(covered.firstRow, c.firstRow) << "density " << c.density << ", width " << c.width;
        EXPECT_EQ(covered.lastRow, c.lastRow) << "density " << c.density << ", width " << c.width;
        EXPECT_EQ(covered.firstColumn, static_cast<int>(std::lround(4 * c.density)));
        EXPECT_EQ(covered.lastColumn, static_cast<int>(std::lround(28 * c.density)) - 1);
    }
}

TEST_F(LineWidthDrawingTest, TheWidthIsTheScenesWhateverTheNodesScaleOrTurn)
{
    // Scaled three times and turned a quarter: the vertical line still
    // covers two points across, two pixels at one point a pixel.
    DrawNode* line = DrawNode::create(2.0f);
    line->setScale(3.0f);
    line->setRotation(90.0f);
    line->setPosition(Vec2(20.2f, 8));
    line->drawLine(Vec2(0, 0), Vec2(-4, 0), Color4F(0, 1, 0, 1));
    const std::vector<unsigned char> image = drawFrame({line});
    const Covered covered = greenPixels(image, kSide);
    EXPECT_EQ(covered.firstColumn, 19);
    EXPECT_EQ(covered.lastColumn, 20);
    EXPECT_EQ(covered.lastRow - covered.firstRow + 1, 12) << "four points along, three times";
}

} // namespace

} // namespace kite::test
