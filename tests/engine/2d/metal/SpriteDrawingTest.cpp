/*
 * Draws plain, nine-slice and batched sprites on the GPU and compares single pixels of the frame
 * with exact colours. Each texture starts as Python source for its pixels, becomes a PNG file
 * through Pillow and is loaded by a texture cache that belongs to the test. Rows in that source
 * run from the top, while the points read from a drawn frame count y from the bottom.
 */
#include "NodeDrawing.h"

#include "../../../support/RunCommand.h"
#include "../../../support/TempFolder.h"

#include "2d/Sprite.h"
#include "2d/SpriteBatchNode.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace kite::test {

namespace {

class SpriteDrawingTest : public NodeDrawing {
protected:
    void TearDown() override
    {
        // The test's reference to the cache goes before the base class takes down what the
        // textures were made with.
        cache->release();
        NodeDrawing::TearDown();
    }

    // A PNG that Pillow writes from rows of pixels (top first), loaded
    // through a texture cache and sampled without filtering.
    Texture2D* png(const std::string& name, const std::string& size, const std::string& rows)
    {
        // Size and rows are Python expressions pasted into the command, so they must hold no
        // double quotes. The result may be null, and callers assert it before use.
        const std::string path = folder / name;
        bool written = false;
        runCommand(std::string(python()) + " -c \"from PIL import Image; im = Image.new('RGBA', " + size +
                       "); im.putdata(" + rows + "); im.save('" + path + "')\"",
                   &written);
        EXPECT_TRUE(written);
        Texture2D* texture = cache->addImage(path);
        if (texture) {
            // Linear filtering would blend neighbouring pixels once a sprite is enlarged, and the
            // checks allow a tolerance of 0.
            texture->setAliasTexParameters();
        }
        return texture;
    }

    TempFolder folder;
    TextureCache* cache = new TextureCache;
};

TEST_F(SpriteDrawingTest, APngSpriteAndANineSliceSpriteShowTheirPixels)
{
    Texture2D* quadrants =
        png("quadrants.png", "(2, 2)", "[(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255), (255, 255, 255, 255)]");
    // 3 x 3 cells of 4 pixels: red corners, green edges, a blue centre.
    Texture2D* panel = png("panel.png", "(12, 12)",
                           "[((255, 0, 0, 255) if (x // 4) % 2 == 0 and (y // 4) % 2 == 0 else (0, 0, 255, 255) "
                           "if x // 4 == 1 and y // 4 == 1 else (0, 255, 0, 255)) for y in range(12) for x in "
                           "range(12)]");
    ASSERT_NE(quadrants, nullptr);
    ASSERT_NE(panel, nullptr);

    Sprite* picture = Sprite::createWithTexture(quadrants);
    // Two pixels times 8 make a square of 16 around (16, 48), so it covers x 8 to 24 and y 40 to
    // 56. The point (26, 48) is just past its right side.
    picture->setScale(8);
    picture->setPosition(16, 48);
    Sprite* sliced = Sprite::createWithTexture(panel);
    // A third of 12 pixels is the 4 pixel centre cell, the part that stretches both ways.
    sliced->setCenterRectNormalized(Rect(1 / 3.0f, 1 / 3.0f, 1 / 3.0f, 1 / 3.0f));
    // With corners of 4 pixels the centre grows to 32 x 12, at x 24 to 56 and y 10 to 22. So (25,
    // 11) is already blue, while (25, 7) and (55, 7) are still on the green bottom edge.
    sliced->setContentSize(Size(40, 20));
    sliced->setPosition(40, 16);

    const std::vector<unsigned char> image = drawFrame({picture, sliced});
    // Four bytes a pixel; a frame of another size stops the test before pixels are looked up in
    // it.
    ASSERT_EQ(image.size(), static_cast<std::size_t>(kSide * kSide * 4));
    savePNG("sprites", image.data(), kSide, kSide);

    const Pixel red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255},
        black{0, 0, 0, 255};
    EXPECT_TRUE(near(at(image, 10, 54), red, 0)) << "the picture's top left";
    EXPECT_TRUE(near(at(image, 22, 54), green, 0)) << "its top right";
    EXPECT_TRUE(near(at(image, 10, 42), blue, 0)) << "its bottom left";
    EXPECT_TRUE(near(at(image, 22, 42), white, 0)) << "its bottom right";
    EXPECT_TRUE(near(at(image, 26, 48), black, 0)) << "beside it";
    // The panel covers x 20 .. 60 and y 6 .. 26; corners stay 4 pixels.
    EXPECT_TRUE(near(at(image, 21, 7), red, 0)) << "bottom-left corner";
    EXPECT_TRUE(near(at(image, 58, 24), red, 0)) << "top-right corner";
    EXPECT_TRUE(near(at(image, 25, 7), green, 0)) << "bottom edge, stretched";
    EXPECT_TRUE(near(at(image, 55, 7), green, 0));
    EXPECT_TRUE(near(at(image, 21, 16), green, 0)) << "left edge";
    EXPECT_TRUE(near(at(image, 40, 16), blue, 0)) << "the centre";
    EXPECT_TRUE(near(at(image, 25, 11), blue, 0));
    EXPECT_TRUE(near(at(image, 19, 16), black, 0)) << "outside the panel";
}

TEST_F(SpriteDrawingTest, BatchedSpritesDrawInTheirNewZOrderAfterAChangeAndARemoval)
{
    Texture2D* colours = png("colours.png", "(3, 1)", "[(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255)]");
    ASSERT_NE(colours, nullptr);
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(colours);
    std::vector<Sprite*> sprites;
    for (int i = 0; i < 3; ++i) {
        // Each sprite shows one pixel of the shared texture: red at z 0, green at 1, blue at 2.
        // All three lie on the same spot, so the middle pixel tells which was drawn last.
        Sprite* sprite = Sprite::createWithTexture(colours, Rect(static_cast<float>(i), 0, 1, 1));
        sprite->setScale(16);
        sprite->setPosition(32, 32);
        batch->addChild(sprite, i);
        sprites.push_back(sprite);
    }
    Sprite* red = sprites[0];
    Sprite* green = sprites[1];
    const Pixel redPixel{255, 0, 0, 255}, greenPixel{0, 255, 0, 255}, bluePixel{0, 0, 255, 255};

    std::vector<unsigned char> image = drawFrame({batch});
    ASSERT_EQ(image.size(), static_cast<std::size_t>(kSide * kSide * 4));
    EXPECT_TRUE(near(at(image, 32, 32), bluePixel, 0)) << "the highest z on top";

    // Red goes from the lowest z to above blue's 2, with no child added or removed, so the batch
    // has to reorder what it already holds.
    red->setLocalZOrder(5);
    image = drawFrame({batch});
    ASSERT_EQ(image.size(), static_cast<std::size_t>(kSide * kSide * 4));
    savePNG("sprite_batch_reordered", image.data(), kSide, kSide);
    EXPECT_TRUE(near(at(image, 32, 32), redPixel, 0)) << "raised above the others";

    // Green must pass blue's 2 to win; with red's removal alone, blue would be on top. Both
    // changes come before the next frame, so the batch has to take them in together.
    green->setLocalZOrder(3);
    batch->removeChild(red, true);
    image = drawFrame({batch});
    ASSERT_EQ(image.size(), static_cast<std::size_t>(kSide * kSide * 4));
    savePNG("sprite_batch_after_removal", image.data(), kSide, kSide);
    EXPECT_TRUE(near(at(image, 32, 32), greenPixel, 0)) << "now the highest z";
}

} // namespace

} // namespace kite::test
