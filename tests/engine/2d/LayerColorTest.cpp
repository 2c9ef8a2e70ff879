/*
 * Checks what coloured and gradient layers hand to the renderer: vertex colours, corner positions,
 * indices and blend state. Colour checks read the vertices straight after a setter, with no visit
 * in between. Blend checks need a visit first, and position checks need a visit and then a render
 * before the recorded draws are read. The tests share one corner order: 0 lower left, 1 lower
 * right, 2 upper left, 3 upper right.
 */
#include "DrawingStage.h"

#include "2d/LayerColor.h"
#include "2d/LayerGradient.h"

namespace kite::test {

namespace {

using LayerColorTest = DrawingStage;

// The tolerance is far below one 8-bit step (1/255, about 0.004), so a channel that is off by a
// single step still fails. The checks are non-fatal, so one call reports every wrong channel,
// labelled with where.
void expectColor(const Color4F& actual, const Color4F& expected, const char* where)
{
    EXPECT_NEAR(actual.r, expected.r, 1e-5f) << where;
    EXPECT_NEAR(actual.g, expected.g, 1e-5f) << where;
    EXPECT_NEAR(actual.b, expected.b, 1e-5f) << where;
    EXPECT_NEAR(actual.a, expected.a, 1e-5f) << where;
}

TEST_F(LayerColorTest, ATranslucentLayerUploadsStraightColoursAndBlendsThem)
{
    LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 128), 40, 30);
    EXPECT_EQ(layer->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    const backend::Buffer* vertices = layer->getCustomCommand().getVertexBuffer();
    // Fatal, because the next lines dereference the pointer.
    ASSERT_NE(vertices, nullptr);
    // Four vertices of seven floats (three for position, four for colour) take 4 * 28 = 112 bytes.
    EXPECT_EQ(vertices->getSize(), 112u);
    EXPECT_EQ(vertices->getUsage(), backend::BufferUsage::DYNAMIC);
    const auto uploaded = contents<V3F_C4F>(vertices, 4);
    for (const V3F_C4F& vertex : uploaded) {
        // Red stays 1 although alpha is 128; premultiplied it would be about 0.502.
        expectColor(vertex.color, Color4F(1, 0, 0, 128 / 255.0f), "not premultiplied");
    }
    // The two triangles share the diagonal between corners 1 and 2.
    EXPECT_EQ(contents<uint16_t>(layer->getCustomCommand().getIndexBuffer(), 6),
              (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(layer->getDescription(), "<Layer | Tag = -1>");
}

TEST_F(LayerColorTest, AnOpaqueLayerDrawnOverIsDrawnWithoutBlending)
{
    const Color4B opaque(0, 0, 64, 255);
    // With alpha 255 both alpha functions reduce to the source colour, so blending can be switched
    // off. Additive still adds the destination, so it must blend even when opaque. Alpha 254 is
    // the nearest value that is not opaque, and a gradient counts as opaque only if both its ends
    // are.
    const struct {
        const char* name;
        LayerColor* layer;
        BlendFunc func;
        bool blends;
    } cases[] = {
        {"opaque, straight", LayerColor::create(opaque, 10, 10), BlendFunc::ALPHA_NON_PREMULTIPLIED, false},
        {"opaque, premultiplied", LayerColor::create(opaque, 10, 10), BlendFunc::ALPHA_PREMULTIPLIED, false},
        {"opaque, additive", LayerColor::create(opaque, 10, 10), BlendFunc::ADDITIVE, true},
        {"translucent", LayerColor::create(Color4B(0, 0, 64, 254), 10, 10), BlendFunc::ALPHA_NON_PREMULTIPLIED, true},
        {"transparent", LayerColor::create(), BlendFunc::ALPHA_NON_PREMULTIPLIED, true},
        {"opaque gradient", LayerGradient::create(opaque, Color4B(255, 0, 0, 255)), BlendFunc::ALPHA_NON_PREMULTIPLIED,
         false},
        {"gradient to clear", LayerGradient::create(opaque, Color4B(255, 0, 0, 0)), BlendFunc::ALPHA_NON_PREMULTIPLIED,
         true},
    };
    for (const auto& c : cases) {
        c.layer->setBlendFunc(c.func);
        c.layer->visit(&renderer, Mat4::IDENTITY, 0);
        // The descriptor is read after the visit, which is when the expected blend state must be
        // in place.
        const backend::BlendDescriptor& blend = c.layer->getCustomCommand().getPipelineDescriptor().blendDescriptor;
        EXPECT_EQ(blend.blendEnabled, c.blends) << c.name;
        EXPECT_EQ(c.layer->getBlendFunc(), c.func) << c.name << ": the layer keeps the function it was given";
    }
    // Made translucent afterwards, the layer blends again.
    LayerColor* layer = cases[0].layer;
    // The blend function is unchanged here, so only the new opacity can turn blending back on.
    layer->setOpacity(200);
    layer->visit(&renderer, Mat4::IDENTITY, 0);
    EXPECT_TRUE(layer->getCustomCommand().getPipelineDescriptor().blendDescriptor.blendEnabled);
    render();
}

TEST_F(LayerColorTest, DrawPutsTheCornersInViewSpaceAtThePositionZ)
{
    LayerColor* layer = LayerColor::create(Color4B(0, 255, 0, 255), 40, 30);
    layer->setPosition(10, 20);
    layer->setPositionZ(-3);
    layer->visit(&renderer, Mat4::IDENTITY, 0);
    render();
    // Fatal, since the lines below index the first draw.
    ASSERT_EQ(draws().size(), 1u);
    EXPECT_TRUE(draws()[0].indexed);
    EXPECT_EQ(draws()[0].count, 6u);
    const auto corners = contents<V3F_C4F>(draws()[0].vertexBuffer, 4);
    // The 40 by 30 layer at (10, 20) spans x from 10 to 50 and y from 20 to 50; the node's z is
    // carried into every corner.
    const Vec3 expected[4] = {{10, 20, -3}, {50, 20, -3}, {10, 50, -3}, {50, 50, -3}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(corners[i].position, expected[i]) << i;
    }
}

TEST_F(LayerColorTest, ColourAndOpacityChangesReachTheVerticesAtOnce)
{
    LayerColor* layer = LayerColor::create(Color4B(255, 255, 255, 255), 10, 10);
    layer->setColor(Color3B(0, 0, 255));
    layer->setOpacity(51);
    // Opacity 51 gives 51 / 255 = 0.2. There is no visit here, so the setters themselves must have
    // refreshed the buffer.
    expectColor(contents<V3F_C4F>(layer->getCustomCommand().getVertexBuffer(), 4)[2].color, Color4F(0, 0, 1, 0.2f),
                "after setColor and setOpacity");
}

TEST_F(LayerColorTest, AColourLayerKeepsTheWindowSizeOfItsCreation)
{
    LayerColor* layer = LayerColor::create(Color4B(1, 2, 3, 4));
    EXPECT_EQ(layer->getContentSize(), Size(960, EventStage::kViewHeight));
    // Each change touches one dimension and must leave the other as it was.
    layer->changeWidth(100);
    EXPECT_EQ(layer->getContentSize(), Size(100, EventStage::kViewHeight));
    layer->changeHeight(5);
    EXPECT_EQ(layer->getContentSize(), Size(100, 5));
}

struct GradientCase {
    const char* name;
    Vec2 vector;
    bool compressed;
    // The end colour takes the remaining 1 - t.
    float t[4]; // share of the start colour at corners 0 .. 3
};

TEST_F(LayerColorTest, GradientCornersFollowTheVector)
{
    const Color4B red(255, 0, 0, 255);
    const Color4B blue(0, 0, 255, 255);
    // About 2.4142 / 2.8284 = 0.854, leaving 0.146 for the opposite side. Without compression
    // neither edge reaches a pure colour, whereas with it the shares are exactly 1 and 0.
    const float compressedOff = (1.4142135f + 1) / 2.828427f;
    // The vector points from the start colour to the end colour: (0, -1) puts the start on upper
    // corners 2 and 3, and (1, 0) on left corners 0 and 2. A zero vector has no direction, so all
    // corners take the start colour.
    const GradientCase cases[] = {
        {"downwards", {0, -1}, true, {0, 0, 1, 1}},
        {"rightwards", {1, 0}, true, {1, 0, 1, 0}},
        {"rightwards, not compressed",
         {1, 0},
         false,
         {compressedOff, 1 - compressedOff, compressedOff, 1 - compressedOff}},
        {"no vector", {0, 0}, true, {1, 1, 1, 1}},
    };
    for (const GradientCase& c : cases) {
        LayerGradient* gradient = LayerGradient::create(red, blue, c.vector);
        gradient->setCompressedInterpolation(c.compressed);
        for (int i = 0; i < 4; ++i) {
            // Red is the start and blue the end, so the red channel reads t and the blue channel 1
            // - t.
            expectColor(gradient->getVertexData()[i].color, Color4F(c.t[i], 0, 1 - c.t[i], 1), c.name);
        }
    }
}

TEST_F(LayerColorTest, GradientOpacitiesScaleWithTheNodesOpacity)
{
    LayerGradient* gradient = LayerGradient::create(Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 255));
    gradient->setOpacity(128);
    EXPECT_NEAR(gradient->getVertexData()[2].color.a, 128 / 255.0f, 1e-5f);
    EXPECT_NEAR(gradient->getVertexData()[0].color.a, 128 / 255.0f, 1e-5f);
    // Full opacity is restored first so that the start opacity alone accounts for the alphas
    // below; otherwise corner 0 would still read 128 / 255.
    gradient->setOpacity(255);
    gradient->setStartOpacity(0);
    EXPECT_NEAR(gradient->getVertexData()[2].color.a, 0.0f, 1e-5f) << "the upper corners are the start";
    EXPECT_NEAR(gradient->getVertexData()[0].color.a, 1.0f, 1e-5f);
    // Making the start transparent must not alter its RGB.
    EXPECT_EQ(gradient->getStartColor(), Color3B(255, 0, 0));
    EXPECT_EQ(gradient->getDescription(), "<LayerGradient | Tag = -1>");
}

} // namespace

} // namespace kite::test
