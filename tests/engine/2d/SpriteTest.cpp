/*
 * Checks the vertices, texture coordinates, colours and blending a sprite derives from its
 * texture, rect, frame and content size. Most tests change one property and read the quad or the
 * mesh again, since that is where the change has to arrive. The last test sends a sprite through
 * visit and render and looks at the resulting draw call. Textures come from the fixture, which
 * keeps a reference to each until the test ends.
 */
#include "DrawingStage.h"

#include "2d/Sprite.h"
#include "2d/SpriteFrame.h"
#include "renderer/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/backend/Texture.h"

namespace kite::test {

namespace {

class SpriteTest : public DrawingStage {
protected:
    // Runs before the DrawingStage base is torn down, so the textures are let go while the stage
    // still exists.
    ~SpriteTest() override
    {
        for (Ref* object : held) {
            object->release();
        }
    }

    // Makes an all-white texture whose alpha is marked as premultiplied or not. The fixture owns
    // it, so callers must not release it.
    Texture2D* texture(int wide, int high, bool premultiplied = false)
    {
        std::vector<unsigned char> pixels(static_cast<std::size_t>(wide * high * 4), 255);
        auto* image = new Image;
        EXPECT_TRUE(
            image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), wide, high, 8, premultiplied));
        auto* made = new Texture2D;
        EXPECT_TRUE(made->initWithImage(image));
        image->release();
        held.push_back(made);
        return made;
    }

    std::vector<Ref*> held;
};

void expectTexCoords(const V3F_C4B_T2F& corner, float u, float v, const char* which)
{
    EXPECT_FLOAT_EQ(corner.texCoords.u, u) << which;
    EXPECT_FLOAT_EQ(corner.texCoords.v, v) << which;
}

// Texture v grows downwards, so the bottom corners have the larger v: (32 + 16) / 128 is 0.375 and
// the top is 32 / 128 = 0.25. Flipping swaps u between left and right and leaves v alone.
TEST_F(SpriteTest, TextureCoordinatesOfARectFlippedAndRotated)
{
    Sprite* sprite = Sprite::createWithTexture(texture(256, 128), Rect(64, 32, 32, 16));
    const V3F_C4B_T2F_Quad& quad = sprite->getQuad();
    expectTexCoords(quad.bl, 0.25f, 0.375f, "bottom-left");
    expectTexCoords(quad.tr, 0.375f, 0.25f, "top-right");
    expectTexCoords(quad.tl, 0.25f, 0.25f, "top-left");
    expectTexCoords(quad.br, 0.375f, 0.375f, "bottom-right");
    sprite->setFlippedX(true);
    expectTexCoords(sprite->getQuad().bl, 0.375f, 0.375f, "flipped bottom-left");

    // A rotated rect lies on its side in the texture: 20 by 10 covers 10 across and 20 down, so u
    // runs to 0.1 and v to 0.2.
    Sprite* rotated = Sprite::createWithTexture(texture(100, 100), Rect(0, 0, 20, 10), true);
    expectTexCoords(rotated->getQuad().bl, 0, 0, "rotated bottom-left");
    expectTexCoords(rotated->getQuad().br, 0, 0.2f, "rotated bottom-right");
    expectTexCoords(rotated->getQuad().tl, 0.1f, 0, "rotated top-left");
    expectTexCoords(rotated->getQuad().tr, 0.1f, 0.2f, "rotated top-right");
}

TEST_F(SpriteTest, ATrimmedFrameSitsAtItsOffsetInTheUntrimmedSize)
{
    SpriteFrame* frame =
        SpriteFrame::createWithTexture(texture(128, 128), Rect(0, 0, 80, 60), false, Vec2(5, -3), Size(100, 100));
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize(), Size(100, 100));
    // The trimmed picture is centred and then moved by the frame's offset: (100 - 80) / 2 + 5 = 15
    // and (100 - 60) / 2 - 3 = 17.
    EXPECT_EQ(sprite->getOffsetPosition(), Vec2(15, 17));
    EXPECT_EQ(sprite->getQuad().bl.vertices, Vec3(15, 17, 0));
    EXPECT_EQ(sprite->getQuad().tr.vertices, Vec3(95, 77, 0));
    sprite->setFlippedX(true);
    // Flipping mirrors the offset as well: 10 - 5 = 5. Otherwise the picture would shift inside
    // its untrimmed box.
    EXPECT_EQ(sprite->getOffsetPosition(), Vec2(5, 17));
    EXPECT_EQ(sprite->getSpriteFrame(), frame);
    EXPECT_TRUE(sprite->isFrameDisplayed(frame));
}

TEST_F(SpriteTest, StretchingFollowsTheContentSizeUnlessDisabled)
{
    Sprite* sprite = Sprite::createWithTexture(texture(16, 16), Rect(0, 0, 10, 10));
    sprite->setContentSize(Size(20, 20));
    EXPECT_EQ(sprite->getStretchFactor(), Vec2(2, 2));
    EXPECT_EQ(sprite->getQuad().tr.vertices, Vec3(20, 20, 0));
    // The content size stays at 20 by 20, but the quad returns to the rect's 10 by 10, leaving (20
    // - 10) / 2 = 5 on each side.
    sprite->setStretchEnabled(false);
    EXPECT_EQ(sprite->getQuad().bl.vertices, Vec3(5, 5, 0)) << "its own size, centred";
    EXPECT_EQ(sprite->getQuad().tr.vertices, Vec3(15, 15, 0));

    Sprite* empty = Sprite::create();
    EXPECT_EQ(empty->getContentSize(), Size(0, 0));
    EXPECT_EQ(empty->getStretchFactor(), Vec2(0, 0)) << "0 / 0 counts as 0";
    EXPECT_EQ(Sprite::create()->getTexture(), empty->getTexture()) << "the cached white texture";
    EXPECT_EQ(empty->getTexture()->getPixelsWide(), 2);
}

// Widths of the three columns of the 4 x 4 slice grid.
std::array<float, 3> columnWidths(const Sprite* sprite)
{
    // The first four vertices form one row of the grid, so their x distances are the column
    // widths.
    const V3F_C4B_T2F* grid = sprite->getPolygonInfo().triangles.verts;
    return {grid[1].vertices.x - grid[0].vertices.x, grid[2].vertices.x - grid[1].vertices.x,
            grid[3].vertices.x - grid[2].vertices.x};
}

TEST_F(SpriteTest, NineSliceStretchesTheCentreAndShrinksTheCornersLast)
{
    Sprite* sprite = Sprite::createWithTexture(texture(40, 40));
    // On a 40-pixel texture this gives columns of 10, 20 and 10. Four by four vertices make 16,
    // and nine cells of two triangles make 54 indices.
    sprite->setCenterRectNormalized(Rect(0.25f, 0.25f, 0.5f, 0.5f));
    ASSERT_EQ(sprite->getRenderMode(), Sprite::RenderMode::SLICE9);
    EXPECT_EQ(sprite->getPolygonInfo().triangles.vertCount, 16u);
    EXPECT_EQ(sprite->getPolygonInfo().triangles.indexCount, 54u);
    // The second cell starts after the first six indices. Vertex 5 is the second one of the second
    // row, four vertices to a row.
    EXPECT_EQ(sprite->getPolygonInfo().triangles.indices[6], 5u);

    sprite->setContentSize(Size(100, 40));
    // The corners keep their 20 in total, so the centre grows from 20 to 80, a factor of 4.
    EXPECT_EQ(sprite->getStretchFactor(), Vec2(4, 1));
    EXPECT_EQ(columnWidths(sprite), (std::array<float, 3>{10, 80, 10}));

    // At 15 even the corners do not fit. The centre drops to 0 first, and the corners then share
    // what is left, 7.5 each.
    sprite->setContentSize(Size(15, 40));
    EXPECT_EQ(sprite->getStretchFactor().x, 0.0f);
    EXPECT_EQ(columnWidths(sprite), (std::array<float, 3>{7.5f, 0, 7.5f}));

    EXPECT_EQ(sprite->getCenterRectNormalized(), Rect(0.25f, 0.25f, 0.5f, 0.5f));
    // A centre that covers the whole rect leaves no borders to slice.
    sprite->setCenterRectNormalized(Rect(0, 0, 1, 1));
    EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::QUAD);
    EXPECT_EQ(sprite->getPolygonInfo().triangles.vertCount, 4u) << "back to the quad";

    sprite->setCenterRectNormalized(Rect(0.25f, 0.25f, 0.5f, 0.5f));
    sprite->setStretchEnabled(false);
    EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::QUAD);
}

// Opacity always reaches the vertex alpha. With premultiplied alpha it has to scale the colour
// too, so white at 128 becomes (128, 128, 128, 128).
TEST_F(SpriteTest, BlendingAndVertexColoursFollowPremultipliedAlpha)
{
    Sprite* straight = Sprite::createWithTexture(texture(4, 4, false));
    EXPECT_EQ(straight->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_FALSE(straight->isOpacityModifyRGB());
    straight->setOpacity(128);
    EXPECT_EQ(straight->getQuad().tl.colors, Color4B(255, 255, 255, 128));

    Sprite* premultiplied = Sprite::createWithTexture(texture(4, 4, true));
    EXPECT_EQ(premultiplied->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_TRUE(premultiplied->isOpacityModifyRGB());
    premultiplied->setOpacity(128);
    EXPECT_EQ(premultiplied->getQuad().br.colors, Color4B(128, 128, 128, 128));
}

TEST_F(SpriteTest, DrawQueuesItsQuadAsTrianglesOfItsTexture)
{
    Texture2D* image = texture(8, 8);
    Sprite* sprite = Sprite::createWithTexture(image);
    sprite->setPosition(100, 100);
    sprite->visit(&renderer, Mat4::IDENTITY, 0);
    render();
    ASSERT_EQ(draws().size(), 1u);
    // Six indices are the two triangles of one quad.
    EXPECT_EQ(draws()[0].count, 6u);
    EXPECT_EQ(sprite->getTrianglesCommand().getTexture(),
              static_cast<backend::TextureBackend*>(image->getBackendTexture()));
    // rfind with position 0 tests for a prefix; the texture's address after 0x differs from run to
    // run.
    EXPECT_EQ(sprite->getDescription().rfind("<Sprite | Tag = -1, TextureID = 0x", 0), 0u);
}

} // namespace

} // namespace kite::test
