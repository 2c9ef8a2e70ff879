/*
 * Checks the steps that turn pixel coverage from 0 to 1 into distances from a shape's edge, and
 * the byte map made from a glyph. Transform runs the gradient and the distance transform on a
 * small image, and the tests compare the results with distances worked out by hand.
 */
#include "2d/FontDistanceField.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace kite;

namespace {

struct Transform {
    explicit Transform(std::vector<double> pixels, int width) : image(std::move(pixels)), w(width)
    {
        // Needs image to hold whole rows of w pixels.
        h = static_cast<int>(image.size()) / w;
        gx.assign(image.size(), 0.0);
        gy.assign(image.size(), 0.0);
        distx.assign(image.size(), 0);
        disty.assign(image.size(), 0);
        dist.assign(image.size(), 0.0);
        // Has to run first: the transform below reads gx and gy.
        computeGradient(image.data(), w, h, gx.data(), gy.data());
        antialiasedDistanceTransform(image.data(), gx.data(), gy.data(), w, h, distx.data(), disty.data(), dist.data());
    }
    double at(int x, int y) const { return dist[y * w + x]; }

    std::vector<double> image;
    int w;
    int h;
    std::vector<double> gx, gy;
    std::vector<int16_t> distx, disty;
    std::vector<double> dist;
};

TEST(FontDistanceFieldTest, EmptyImageStaysUnreached)
{
    const Transform t(std::vector<double>(25, 0.0), 5);
    for (double d : t.dist) {
        EXPECT_EQ(d, kUnreachedDistance);
    }
}

TEST(FontDistanceFieldTest, SinglePixelSpreadsToItsNeighbours)
{
    std::vector<double> image(49, 0.0);
    image[3 * 7 + 3] = 1.0;
    const Transform t(image, 7);
    EXPECT_DOUBLE_EQ(t.at(3, 3), 0.0);
    for (auto [x, y] : {std::pair{2, 3}, {4, 3}, {3, 2}, {3, 4}}) {
        // Centre to centre is 1, less the half pixel inside the edge: 0.5. Diagonally it is 1.4142
        // - 0.7071 = 0.7071.
        EXPECT_NEAR(t.at(x, y), 0.5, 1e-9) << x << "," << y;
    }
    for (auto [x, y] : {std::pair{2, 2}, {4, 2}, {2, 4}, {4, 4}}) {
        EXPECT_NEAR(t.at(x, y), 0.7071, 1e-4) << x << "," << y;
    }
    // Further pixels are measured through the pixel's own edge.
    EXPECT_NEAR(t.at(0, 3), 2.5, 1e-9);
}

TEST(FontDistanceFieldTest, StraightEdgeHasAHorizontalGradientAndZeroDistanceOnIt)
{
    // Columns: 1, 1, 0.5, 0, 0 on every row.
    std::vector<double> image;
    for (int y = 0; y < 5; ++y) {
        image.insert(image.end(), {1.0, 1.0, 0.5, 0.0, 0.0});
    }
    const Transform t(image, 5);
    for (int y = 1; y < 4; ++y) {
        EXPECT_NE(t.gx[y * 5 + 2], 0.0);
        EXPECT_EQ(t.gy[y * 5 + 2], 0.0);
        // Coverage 0.5 puts the edge through the middle of column 2, so columns 3 and 4 lie 1 and
        // 2 away.
        EXPECT_DOUBLE_EQ(t.at(2, y), 0.0);
        EXPECT_NEAR(t.at(3, y), 1.0, 1e-9);
        EXPECT_NEAR(t.at(4, y), 2.0, 1e-9);
    }
}

TEST(FontDistanceFieldTest, EdgeDistanceFollowsTheNormal)
{
    EXPECT_DOUBLE_EQ(edgeDistance(1.0, 0.0, 0.25), 0.25);
    EXPECT_DOUBLE_EQ(edgeDistance(1.0, 1.0, 0.5), 0.0);
    EXPECT_NEAR(edgeDistance(1.0, 1.0, 0.0), 0.7071068, 1e-6);
    EXPECT_NEAR(edgeDistance(-1.0, 1.0, 1.0), -0.7071068, 1e-6);
}

TEST(FontDistanceFieldTest, DistanceMapOfOneFullPixel)
{
    const unsigned char pixel = 255;
    // A border of 3 on each side turns 1 x 1 into 7 x 7, with the pixel at index 3 * 7 + 3 = 24.
    unsigned char* map = makeDistanceMap(&pixel, 1, 1, 3);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map[3 * 7 + 3], 136);
    for (int i : {2 * 7 + 3, 4 * 7 + 3, 3 * 7 + 2, 3 * 7 + 4}) {
        EXPECT_EQ(map[i], 120) << i;
    }
    // The caller owns the map and must release it with free, not delete[].
    std::free(map);
}

} // namespace
