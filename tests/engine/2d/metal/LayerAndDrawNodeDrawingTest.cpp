/*
 * Draws colour layers, two kinds of gradient and a draw node's shapes in one frame, then checks
 * single pixels of the read-back. The nodes share one small drawable at one point a pixel, so each
 * expected colour follows from a node's place and its blend over the backdrop. Sample points count
 * from the bottom left, as positions do.
 */
#include "NodeDrawing.h"

#include "2d/DrawNode.h"
#include "2d/LayerColor.h"
#include "2d/LayerGradient.h"
#include "2d/LayerRadialGradient.h"

namespace kite::test {

namespace {

using LayerAndDrawNodeDrawingTest = NodeDrawing;

TEST_F(LayerAndDrawNodeDrawingTest, LayersGradientsLinesAndDotsReadBackTheirColours)
{
    LayerColor* backdrop = LayerColor::create(Color4B(0, 0, 64, 255), kSide, kSide);
    // The alpha is weighted by itself too: 128 x 128/255 + 255 x 127/255 is 191, so the pixel
    // reads back less than opaque.
    LayerColor* translucent = LayerColor::create(Color4B(255, 0, 0, 128), 16, 16);
    LayerGradient* gradient = LayerGradient::create(Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 255));
    gradient->changeWidthAndHeight(16, 16);
    gradient->setPosition(16, 0);
    DrawNode* shapes = DrawNode::create();
    // Half a point up is the centre of pixel row 40.
    shapes->drawLine(Vec2(0, 40.5f), Vec2(kSide, 40.5f), Color4F(0, 1, 0, 1));
    shapes->drawDot(Vec2(48, 16), 8, Color4F(1, 1, 1, 1));
    shapes->drawCircle(Vec2(16, 52), 8, 0, 64, false, Color4F(1, 1, 0, 1));
    shapes->drawSolidCircle(Vec2(48, 52), 6, 0, 32, Color4F(1, 0, 1, 0.5f));

    // A solid disc of the start colour out to half the radius, then a blend.
    LayerRadialGradient* radial =
        LayerRadialGradient::create(Color4B(255, 128, 0, 255), Color4B(0, 0, 0, 0), 10, Vec2(12, 12), 0.5f);
    radial->setContentSize(Size(24, 24));
    radial->setPosition(0, 20);

    // Nodes are drawn in list order, so the opaque backdrop must come first or it would cover the
    // rest.
    const std::vector<unsigned char> image = drawFrame({backdrop, translucent, gradient, shapes, radial});
    // An undelivered capture leaves the image empty, and at() indexes it without a bounds check.
    ASSERT_EQ(image.size(), static_cast<std::size_t>(kSide * kSide * 4));
    savePNG("layers_and_draw_node", image.data(), kSide, kSide);

    EXPECT_TRUE(near(at(image, 60, 30), {0, 0, 64, 255}, 0)) << "the backdrop";
    // Straight alpha: 255 x 128/255 over 64 x (1 - 128/255).
    EXPECT_TRUE(near(at(image, 8, 8), {128, 0, 32, 191}, 1))
        << "the translucent layer; alpha blends by the same factors";
    // Row 15's centre is 15.5/16 of the way up: 255 x 0.969 is 247 red, leaving 8 blue.
    EXPECT_TRUE(near(at(image, 24, 15), {247, 0, 8, 255}, 1)) << "the gradient's top row, nearly the start";
    EXPECT_TRUE(near(at(image, 24, 0), {8, 0, 247, 255}, 1)) << "its bottom row, nearly the end";
    EXPECT_TRUE(near(at(image, 40, 40), {0, 255, 0, 255}, 0)) << "the line";
    EXPECT_TRUE(near(at(image, 40, 42), {0, 0, 64, 255}, 0)) << "beside the line";
    EXPECT_TRUE(near(at(image, 48, 16), {255, 255, 255, 255}, 0)) << "the dot's centre";
    // The pixel's centre is 6.5 off on both axes, about 9.2 from the dot's centre and past its
    // radius of 8.
    EXPECT_TRUE(near(at(image, 41, 9), {0, 0, 64, 255}, 0)) << "the dot's square corner lies outside the disc";
    EXPECT_TRUE(near(at(image, 23, 52), {255, 255, 0, 255}, 0)) << "the circle's right edge";
    EXPECT_TRUE(near(at(image, 16, 52), {0, 0, 64, 255}, 0)) << "the circle's inside";
    // Premultiplied in the shader: 255 x 0.5 + 64 x 0.5 for blue.
    EXPECT_TRUE(near(at(image, 48, 52), {127, 0, 159, 255}, 1)) << "the half-transparent disc";
    EXPECT_TRUE(near(at(image, 12, 32), {255, 128, 0, 255}, 0)) << "the radial gradient's solid centre";
    // Still within the layer's 24 x 24 square, but about 14.8 from the centre at (12, 32), against
    // a radius of 10.
    EXPECT_TRUE(near(at(image, 1, 21), {0, 0, 64, 255}, 0)) << "beyond its radius";
}

} // namespace

} // namespace kite::test
