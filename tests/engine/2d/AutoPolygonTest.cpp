/*
 * Draws small PNGs into a temporary folder and runs them through AutoPolygon, either in one call
 * of generatePolygon or stage by stage: trace, reduce, expand, triangulate. The results are judged
 * by geometry (coverage, area, triangle counts, texture coordinates) and by the log lines, which
 * tell which stage gave up. Image pixels count y from the top while mesh vertices count it from
 * the bottom, so the checks flip y wherever the two meet.
 */
#include "../../support/RunCommand.h"
#include "../../support/TempFolder.h"
#include "../base/DirectorStage.h"

#include "2d/AutoPolygon.h"
#include "base/Director.h"
#include "console/Log.h"
#include "renderer/Image.h"
#include "renderer/Vertex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace kite::test {

namespace {

// Gives each test its own folder and an empty log. The destructor's body runs before the members
// are destroyed, so whatever they log while they go is no longer collected.
class AutoPolygonTest : public ::testing::Test {
protected:
    AutoPolygonTest()
    {
        // The vector is static and outlives the fixture, so lines of an earlier test would
        // otherwise show up in this one.
        lines().clear();
        setLogForwarder([](const char* line) { lines().emplace_back(line); });
    }
    ~AutoPolygonTest() override { setLogForwarder(nullptr); }

    // The forwarder is a lambda without captures and cannot reach a member, so the lines live
    // behind a static function.
    static std::vector<std::string>& lines()
    {
        static std::vector<std::string> logged;
        return logged;
    }

    // A PNG whose pixel (x, y from the top) is opaque where inside says so.
    std::string image(const std::string& name, int width, int height, const std::function<bool(int, int)>& inside)
    {
        std::vector<unsigned char> pixels(static_cast<size_t>(width * height * 4), 0);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                unsigned char* p = &pixels[static_cast<size_t>((y * width + x) * 4)];
                // The colour is the same inside and outside the shape; alpha alone tells the
                // tracer where the shape is.
                p[0] = p[1] = p[2] = 200;
                p[3] = inside(x, y) ? 255 : 0;
            }
        }
        auto* made = new Image;
        EXPECT_TRUE(made->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), width, height, 8, false));
        const std::string path = folder / name;
        EXPECT_TRUE(made->saveToFile(path, false));
        // new left one reference, which ends here; the tests read the picture back from its file.
        made->release();
        return path;
    }

    // Whether the point lies in one of the triangles (edges included).
    static bool covered(const PolygonInfo& info, const Vec2& point)
    {
        // The sign tells on which side of the edge from a to b the point lies; 0 means on its
        // line.
        const auto cross = [](const Vec3& a, const Vec3& b, const Vec2& p) {
            return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        };
        // Adding 2 to i, rather than taking 2 from the unsigned count, keeps an empty mesh from
        // wrapping round to a huge bound.
        for (unsigned i = 0; i + 2 < info.triangles.indexCount; i += 3) {
            const Vec3& a = info.triangles.verts[info.triangles.indices[i]].vertices;
            const Vec3& b = info.triangles.verts[info.triangles.indices[i + 1]].vertices;
            const Vec3& c = info.triangles.verts[info.triangles.indices[i + 2]].vertices;
            const float d1 = cross(a, b, point), d2 = cross(b, c, point), d3 = cross(c, a, point);
            // A point is outside when it has edges on both sides. For (0,0), (4,0), (0,4) the
            // point (1,1) gives 4, 8, 4 and is covered; (3,3) gives 12, -8, 12 and is not. Either
            // winding works, since only mixed signs count.
            const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
            const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
            if (!(negative && positive)) {
                return true;
            }
        }
        return false;
    }

    DirectorGuard guard;
    TempFolder folder;
};

TEST_F(AutoPolygonTest, ADiscIsCoveredByAFewTrianglesOfAboutItsArea)
{
    constexpr int kSide = 64;
    // A pixel is judged by its centre: (32, 12) lies about 19.5 from the middle and is in, (32,
    // 11) about 20.5 and is out.
    const auto inDisc = [](int x, int y) { return std::hypot(x + 0.5 - 32, y + 0.5 - 32) < 20; };
    const std::string path = image("disc.png", kSide, kSide, inDisc);
    const PolygonInfo info = AutoPolygon::generatePolygon(path, Rect(), 2.0f, 0.0f);

    EXPECT_GT(info.getTrianglesCount(), 4u);
    EXPECT_LT(info.getTrianglesCount(), 60u) << "reduced, not one triangle per pixel";
    const float area = info.getArea();
    // The two bounds are circles of radius 20 and 24, about 1257 and 1810, so the mesh must
    // enclose the disc without growing far past it.
    EXPECT_GT(area, 3.14159f * 20 * 20) << "expanded by epsilon beyond the disc";
    EXPECT_LT(area, 3.14159f * 24 * 24);
    EXPECT_EQ(info.getRect(), Rect(0, 0, kSide, kSide)) << "a zero rectangle stands for the whole image";
    EXPECT_EQ(info.getFilename(), path);
    int uncovered = 0;
    // The centre of pixel row 0 is at mesh height 63.5, and that of row 63 at 0.5.
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            // The outline of the march leaves out the last row and column.
            if (inDisc(x, y) && !covered(info, Vec2(x + 0.5f, kSide - (y + 0.5f)))) {
                ++uncovered;
            }
        }
    }
    EXPECT_EQ(uncovered, 0) << "every opaque pixel lies under the mesh";
    for (unsigned i = 0; i < info.getVertCount(); ++i) {
        const V3F_C4B_T2F& v = info.triangles.verts[i];
        EXPECT_FLOAT_EQ(v.texCoords.u, v.vertices.x / kSide);
        // v runs downwards: a vertex at height 64 has v = 0, one at height 0 has v = 1.
        EXPECT_FLOAT_EQ(v.texCoords.v, (kSide - v.vertices.y) / kSide);
    }
    EXPECT_EQ(lines().size(), 0u);

    // The mesh over the disc, 4 times larger, for a person to look at.
    std::string triangles;
    // Builds the text of a Python list with one entry of three points per triangle. Python accepts
    // the trailing commas. y is flipped because the drawing counts from the top.
    for (unsigned i = 0; i + 2 < info.triangles.indexCount; i += 3) {
        triangles += "[";
        for (unsigned k = 0; k < 3; ++k) {
            const Vec3& v = info.triangles.verts[info.triangles.indices[i + k]].vertices;
            triangles += "(" + std::to_string(v.x * 4) + "," + std::to_string((kSide - v.y) * 4) + "),";
        }
        triangles += "],";
    }
    // Uses a list comprehension as the loop, because a for statement cannot follow a semicolon on
    // one line of Python. The result goes to the build folder, and nothing here asserts on it.
    runCommand(std::string(python()) + " -c \"from PIL import Image, ImageDraw; im = Image.open('" + path +
               "').convert('RGBA').resize((256, 256), Image.NEAREST); d = ImageDraw.Draw(im); [d.polygon(t, "
               "outline=(255, 0, 0, 255)) for t in [" +
               triangles + "]]; im.save('" + KITE_BINARY_DIR + "/tests/auto_polygon_disc.png')\"");
}

TEST_F(AutoPolygonTest, AnEmptyImageGivesNoTrianglesAndSaysWhyAtEachStage)
{
    const std::string path = image("empty.png", 16, 16, [](int, int) { return false; });
    const PolygonInfo info = AutoPolygon::generatePolygon(path, Rect(), 2.0f, 0.0f);
    EXPECT_EQ(info.getTrianglesCount(), 0u);
    EXPECT_EQ(info.getVertCount(), 0u);
    // A stage with too few points logs and hands on, so one empty outline yields three lines in
    // the order of the stages.
    const std::vector<std::string> expected = {
        "AUTOPOLYGON: cannot reduce points for " + path + " that has less than 3 points in input, e: 2.000000",
        "AUTOPOLYGON: cannot expand points for " + path + " with less than 3 points, e: 2.000000",
        "AUTOPOLYGON: cannot triangulate " + path + " with less than 3 points",
    };
    EXPECT_EQ(lines(), expected);

    lines().clear();
    const std::string edge = image("edge.png", 16, 16, [](int x, int y) { return x == 15 && y == 3; });
    EXPECT_EQ(AutoPolygon::generatePolygon(edge, Rect(), 2.0f, 0.0f).getTrianglesCount(), 0u)
        << "a pixel of the last column starts a walk that has nowhere to go: it stops";

    lines().clear();
    const PolygonInfo missing = AutoPolygon::generatePolygon(folder / "absent.png", Rect(), 2.0f, 0.0f);
    EXPECT_EQ(missing.getTrianglesCount(), 0u) << "an unreadable image traces nothing";
}

TEST_F(AutoPolygonTest, AnOutlineOfFivePointsIsNotReducedButStillExpandedAndMeshed)
{
    const std::string path =
        image("square.png", 16, 16, [](int x, int y) { return x >= 4 && x < 10 && y >= 4 && y < 10; });
    AutoPolygon polygon(path);
    // The stages take the resolved rectangle, so the zero one is turned into the whole image
    // first.
    const Rect whole = polygon.getRealRect(Rect());
    const std::vector<Vec2> outline = polygon.trace(whole, 0);
    // Straight runs keep only their ends; the run through the start is cut
    // there, so the four corners come with one more point.
    ASSERT_EQ(outline.size(), 5u);
    // Too short to simplify, the outline comes back as it was, with a message other than the one
    // for fewer than 3 points.
    const std::vector<Vec2> reduced = polygon.reduce(outline, whole, 1.0f);
    EXPECT_EQ(reduced, outline);
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_EQ(lines()[0], "AUTOPOLYGON: cannot reduce points for " + path + " e: 1.000000");
    const std::vector<Vec2> expanded = polygon.expand(reduced, whole, 1.0f);
    ASSERT_GE(expanded.size(), 4u);
    const TrianglesCommand::Triangles triangles = polygon.triangulate(expanded);
    // Wraps the bare triangles to borrow the count and area getters.
    PolygonInfo info;
    info.triangles = triangles;
    // A simple polygon of n corners splits into n - 2 triangles, so 4 or 5 corners give 2 or 3.
    EXPECT_GE(info.getTrianglesCount(), 2u);
    EXPECT_LE(info.getTrianglesCount(), 3u);
    EXPECT_FLOAT_EQ(std::fabs(info.getArea()), 8.0f * 8.0f) << "6 x 6 pixels grown by 1 on each side";
}

TEST_F(AutoPolygonTest, ReductionKeepsTheCornersOfAStaircase)
{
    // No such picture was written: the two functions tried here work on the points passed in
    // alone.
    AutoPolygon polygon(folder / "none.png");
    EXPECT_EQ(polygon.rdp({{0, 0}, {1, 1}, {2, 2}}, 0.1f), (std::vector<Vec2>{{0, 0}, {2, 2}})) << "collinear";
    EXPECT_FLOAT_EQ(polygon.perpendicularDistance({0, 5}, {0, 0}, {10, 0}), 5);
    // A vertical line has no finite slope, so it needs its own check.
    EXPECT_FLOAT_EQ(polygon.perpendicularDistance({3, 1}, {0, 0}, {0, 10}), 3);
    EXPECT_NEAR(polygon.perpendicularDistance({0, 2}, {0, 0}, {2, 2}), std::sqrt(2.0f), 1e-5);
    // From the line between the ends, (10, 0) is farthest at about 7.07 and is kept, which splits
    // the run. (5, 0.2) is then only 0.2 from the lower leg and (10, 5) lies on the upright one,
    // so both go.
    const std::vector<Vec2> corner = polygon.rdp({{0, 0}, {5, 0.2f}, {10, 0}, {10, 5}, {10, 10}}, 1);
    EXPECT_EQ(corner, (std::vector<Vec2>{{0, 0}, {10, 0}, {10, 10}}));
}

} // namespace

} // namespace kite::test
