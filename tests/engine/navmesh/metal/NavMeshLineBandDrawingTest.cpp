#include "../../2d/metal/NodeDrawing.h"
#include "../../base/DirectorStage.h"

#include "../../../support/SavePNG.h"

#include "navmesh/NavMeshDebugDraw.h"

#include <DebugDraw.h>

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

namespace kite::test {

namespace {

// Draws the debug lines when visited, as a scene draws a mesh's view.
class DebugLinesNode : public Node {
public:
    static DebugLinesNode* create(NavMeshDebugDraw* lines)
    {
        auto* node = Node::createNode<DebugLinesNode>();
        node->_lines = lines;
        return node;
    }
    void draw(Renderer* renderer, const Mat4&, uint32_t) override { _lines->draw(renderer); }

private:
    NavMeshDebugDraw* _lines = nullptr;
};

constexpr int kPointsAcross = 32;
constexpr float kFieldOfView = 60.0f;
constexpr float kNear = 1.0f;
// The slope y / -z of every point of the test's segments: they all project
// onto the row 16.2 points up, whose band edges at width 2 and 4 miss the
// pixel centres at densities 1, 1.5 and 2.
const float kSlope = 0.0125f * std::tan(kFieldOfView * static_cast<float>(M_PI) / 360.0f);

// A segment by its ends' x and z, y following from kSlope, and the span of
// points its projection covers across the view, which may begin left of
// the view's edge.
struct Segment {
    const char* name;
    float firstX, firstZ;
    float secondX, secondZ;
    float leftPoint, rightPoint;
};

// In front of the eye, ten units away.
constexpr Segment kAcross{"across", -3, -10, 3, -10, 7.686f, 24.314f};
// From five units in front to five behind the eye: only what lies before
// the near plane shows, from the first end out past the left edge.
constexpr Segment kThroughTheNearPlane{"through_near", 0.8f, -5, -4, 5, -15.04f, 20.434f};
// Its second end in the eye's own plane, where the projection divides by 0.
constexpr Segment kIntoTheEyesPlane{"into_eye_plane", 0.8f, -5, -4, 0, -68.25f, 20.434f};

class NavMeshLineBandDrawingTest : public NodeDrawing {
protected:
    void SetUp() override
    {
        NodeDrawing::SetUp();
        view = HeadlessView::create(kPointsAcross, kPointsAcross);
        Director::getInstance()->setOpenGLView(view);
    }

    void TearDown() override { tearDownWithTheDirector(); }

    // One frame of the segment, width points wide, seen from the origin
    // down -z at the density; the drawable is 32 points square at it.
    std::vector<unsigned char> drawSegment(const Segment& segment, float density, float width, uint32_t colour)
    {
        view->density = density;
        side = static_cast<int>(std::lround(kPointsAcross * density));
        useDrawable(side, side);
        Mat4 projection;
        Mat4::createPerspective(kFieldOfView, 1.0f, kNear, 100.0f, &projection);
        Director::getInstance()->loadMatrix(MatrixStackType::MATRIX_STACK_PROJECTION, projection);
        lines.clear();
        lines.begin(DU_DRAW_LINES, width);
        lines.vertex(segment.firstX, -kSlope * segment.firstZ, segment.firstZ, colour);
        lines.vertex(segment.secondX, -kSlope * segment.secondZ, segment.secondZ, colour);
        lines.end();
        return drawFrame({DebugLinesNode::create(&lines)});
    }

    // The pixel at column x, row y from the bottom, of the drawable in use.
    Pixel pixel(const std::vector<unsigned char>& image, int x, int y) const
    {
        const unsigned char* p = &image[static_cast<std::size_t>((side - 1 - y) * side + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    HeadlessView* view = nullptr;
    NavMeshDebugDraw lines;
    int side = kPointsAcross;
};

TEST_F(NavMeshLineBandDrawingTest, ALineCoversItsWidthTimesTheDensityAlongItsWholeLength)
{
    // Every column the segment spans holds exactly the rows of the band,
    // width x density pixels about the row 16.2 points up, in the colour
    // asked and nothing else; the columns beyond its ends hold nothing. The
    // ends' own columns may go either way.
    const struct {
        const Segment& segment;
        float density;
        float width;
        int firstRow;
        int lastRow;
    } cases[] = {
        {kAcross, 1.0f, 2.0f, 15, 16},
        {kAcross, 1.5f, 2.0f, 23, 25},
        {kAcross, 2.0f, 2.0f, 30, 33},
        {kAcross, 1.5f, 4.0f, 21, 26},
        {kAcross, 2.0f, 0.0f, 31, 32},
        {kThroughTheNearPlane, 1.0f, 2.0f, 15, 16},
        {kThroughTheNearPlane, 1.5f, 2.0f, 23, 25},
        {kThroughTheNearPlane, 2.0f, 2.0f, 30, 33},
        {kIntoTheEyesPlane, 1.5f, 2.0f, 23, 25},
        {kIntoTheEyesPlane, 2.0f, 4.0f, 28, 35},
    };
    const Pixel asked{40, 200, 120, 255};
    for (const auto& c : cases) {
        const std::vector<unsigned char> image =
            drawSegment(c.segment, c.density, c.width, duRGBA(asked[0], asked[1], asked[2], asked[3]));
        ASSERT_EQ(image.size(), static_cast<std::size_t>(side * side * 4));
        std::ostringstream name;
        name << c.segment.name << " at density " << c.density << ", width " << c.width;
        savePNG("navmesh_band_" + std::string(c.segment.name) + "_" + std::to_string(std::lround(c.density * 10)) +
                    "_" + std::to_string(std::lround(c.width)),
                image.data(), side, side);
        // Pixel centres inside the span, less the ends' own columns.
        const int firstColumn = static_cast<int>(std::ceil(c.segment.leftPoint * c.density - 0.5f));
        const int lastColumn = static_cast<int>(std::floor(c.segment.rightPoint * c.density - 0.5f));
        int wrongColumns = 0;
        for (int x = 0; x < side; ++x) {
            const bool inside = x > firstColumn && x < lastColumn;
            const bool outside = x < firstColumn - 1 || x > lastColumn + 1;
            if (!inside && !outside) {
                continue;
            }
            for (int y = 0; y < side; ++y) {
                const bool inBand = inside && y >= c.firstRow && y <= c.lastRow;
                const Pixel expected = inBand ? asked : kBlack;
                if (pixel(image, x, y) != expected) {
                    ++wrongColumns;
                    ADD_FAILURE() << name.str() << ": column " << x << " row " << y << " is (" << pixel(image, x, y)[0]
                                  << ", " << pixel(image, x, y)[1] << ", " << pixel(image, x, y)[2] << ")";
                    break;
                }
            }
            if (wrongColumns > 3) {
                break;
            }
        }
    }
}

TEST_F(NavMeshLineBandDrawingTest, ASegmentWhollyBehindTheNearPlaneDrawsNothing)
{
    // From between the eye and the near plane to just behind the eye: the
    // line carried on forwards would cross the middle of the view.
    const Segment behind{"behind", 0, -0.5f, 0.5f, 0.5f, 0, 0};
    const std::vector<unsigned char> image = drawSegment(behind, 1.5f, 4.0f, duRGBA(255, 255, 255, 255));
    ASSERT_EQ(image.size(), static_cast<std::size_t>(side * side * 4));
    savePNG("navmesh_band_behind", image.data(), side, side);
    int lit = 0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            lit += pixel(image, x, y) != kBlack;
        }
    }
    EXPECT_EQ(lit, 0);
}

} // namespace

} // namespace kite::test
