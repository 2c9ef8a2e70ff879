/*
 * Checks how a nine-slice sprite turns cap insets into its four border insets and its centre
 * rectangle, and when it really slices. Most tests only read values back from the sprite; the grey
 * test alone draws, because a copied state and the shader in use can differ. The rectangles count
 * from the top left of the image, and the right and bottom insets are what the image size leaves
 * over. Insets set while slicing is off are stored and take effect when it is switched on.
 */
#include "WidgetDrawing.h"

#include "2d/SpriteFrame.h"
#include "renderer/Texture2D.h"
#include "ui/Scale9Sprite.h"

#include <cmath>

namespace kite::test {

namespace {

using ui::Scale9Sprite;

class Scale9SpriteTest : public WidgetDrawing {
protected:
    // The sprite keeps its centre normalised, so the points come back
    // within a few float steps.
    static ::testing::AssertionResult sameRect(const Rect& actual, const Rect& expected)
    {
        // A third such as 10 / 30 has no exact float, so multiplied by the size again it can miss
        // 10 slightly; 1e-4 is still far below a pixel.
        const auto close = [](float a, float b) { return std::fabs(a - b) < 1e-4f; };
        if (close(actual.origin.x, expected.origin.x) && close(actual.origin.y, expected.origin.y) &&
            close(actual.size.width, expected.size.width) && close(actual.size.height, expected.size.height)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "(" << actual.origin.x << ", " << actual.origin.y << ", "
                                             << actual.size.width << ", " << actual.size.height << ")";
    }
    // In the order left, top, right, bottom, which the expected arrays follow. For Rect(4, 6, 20,
    // 12) in a 30 x 30 image the last two are 30 - 4 - 20 = 6 and 30 - 6 - 12 = 12.
    static std::array<float, 4> insets(const Scale9Sprite* s)
    {
        return {s->getInsetLeft(), s->getInsetTop(), s->getInsetRight(), s->getInsetBottom()};
    }
};

TEST_F(Scale9SpriteTest, InsetTables)
{
    const std::string file = solid("square.png", 30, 30, "(255, 255, 255, 255)");
    struct Case {
        const char* what;
        Rect given;
        std::array<float, 4> insets;
        Rect centre;
    };
    // In the second row x 40 lies past the 30 pixels and becomes 0, and the width 50 becomes 1, so
    // the right inset is 30 - 0 - 1 = 29 and the bottom one 30 - 5 - 5 = 20.
    const Case cases[] = {
        {"zero insets: the middle third", Rect::ZERO, {10, 10, 10, 10}, Rect(10, 10, 10, 10)},
        {"x beyond the width becomes 0, a width beyond it 1", Rect(40, 5, 50, 5), {0, 5, 29, 20}, Rect(0, 5, 1, 5)},
        {"y beyond the height likewise", Rect(5, 31, 5, 31), {5, 0, 20, 29}, Rect(5, 0, 5, 1)},
        {"plain insets", Rect(4, 6, 20, 12), {4, 6, 6, 12}, Rect(4, 6, 20, 12)},
    };
    for (const Case& c : cases) {
        Scale9Sprite* sprite = Scale9Sprite::createWithCapInsets(c.given, file);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(insets(sprite), c.insets) << c.what;
        EXPECT_TRUE(sameRect(sprite->getCenterRect(), c.centre)) << c.what;
        EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::SLICE9) << c.what;
    }
}

TEST_F(Scale9SpriteTest, ATrimmedFrameShiftsTheCentreByItsOffsetAndClipsItToTheTrimmedRect)
{
    Sprite* source = Sprite::create(solid("trimmed.png", 20, 20, "(255, 255, 255, 255)"));
    ASSERT_NE(source, nullptr);
    auto* sprite = Scale9Sprite::createEmpty();
    // The 20 x 20 image is what is left of a 30 x 30 one, its centre 2 right
    // of and 1 below the untrimmed centre.
    ASSERT_TRUE(
        sprite->initWithSprite(source, Rect(0, 0, 20, 20), false, Vec2(2, -1), Size(30, 30), Rect(10, 10, 10, 10)));
    // Trimming took (30 - 20) / 2 = 5 from each side before the offset. With the offset (2, -1)
    // the kept image starts 7 from the left and 6 from the top of the untrimmed one.
    EXPECT_EQ(sprite->getUntrimmedSize(), Size(30, 30));
    // x: 10 - (5 + 2); y: 10 - (5 - -1).
    EXPECT_TRUE(sameRect(sprite->getCenterRect(), Rect(3, 4, 10, 10)));
    // Shifted by (7, 6) the rectangle runs from (-5, -3) to (21, 23), past the 20 x 20 image on
    // every side, so all four edges are cut back.
    sprite->setCapInsets(Rect(2, 3, 26, 26));
    EXPECT_TRUE(sameRect(sprite->getCenterRect(), Rect(0, 0, 20, 20))) << "clipped to the trimmed rect";
}

TEST_F(Scale9SpriteTest, InsetsChangedWhileSimpleWaitForSlicing)
{
    Scale9Sprite* sprite = Scale9Sprite::create(solid("square.png", 30, 30, "(255, 255, 255, 255)"));
    ASSERT_NE(sprite, nullptr);
    sprite->setScale9Enabled(false);
    EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::QUAD);
    sprite->setInsetLeft(2);
    sprite->setInsetRight(3);
    sprite->setInsetTop(4);
    sprite->setInsetBottom(5);
    EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::QUAD) << "stored only";
    // Built from the four stored insets: 30 - 2 - 3 = 25 wide and 30 - 4 - 5 = 21 high.
    EXPECT_TRUE(sameRect(sprite->getCapInsets(), Rect(2, 4, 25, 21)));
    sprite->setRenderingType(Scale9Sprite::RenderingType::SLICE);
    EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::SLICE9);
    EXPECT_TRUE(sameRect(sprite->getCenterRect(), Rect(2, 4, 25, 21)));

    // Reloading keeps the left and top insets and the centre size.
    sprite->initWithFile(solid("bigger.png", 60, 40, "(255, 255, 255, 255)"));
    // The centre stays 25 x 21, so the larger image's extra goes to the other two insets: 60 - 2 -
    // 25 = 33 and 40 - 4 - 21 = 15.
    EXPECT_EQ(insets(sprite), (std::array<float, 4>{2, 4, 33, 15}));
    EXPECT_EQ(Scale9Sprite::createWithSpriteFrameName("no such frame"), nullptr);
}

TEST_F(Scale9SpriteTest, GreyIsSwitchedOnceAndACopyKeepsTheShaderItHad)
{
    Scale9Sprite* sprite = Scale9Sprite::create(solid("red.png", 16, 16, "(200, 40, 40, 255)"));
    ASSERT_NE(sprite, nullptr);
    sprite->setPosition(Vec2(16, 32));
    sprite->setState(Scale9Sprite::State::GRAY);
    // Kept to compare by address: setting the same state again must not swap in another program
    // state.
    backend::ProgramState* grey = sprite->getProgramState();
    sprite->setState(Scale9Sprite::State::GRAY);
    EXPECT_EQ(sprite->getProgramState(), grey);

    Scale9Sprite* copy = Scale9Sprite::createEmpty();
    sprite->copyTo(copy);
    copy->setPosition(Vec2(48, 32));
    // The copy takes over the state's value but not the shader, so it reports GRAY and yet draws
    // in colour, as the pixels below show.
    EXPECT_EQ(copy->getState(), Scale9Sprite::State::GRAY);
    EXPECT_EQ(copy->getContentSize(), Size(16, 16));

    Node* both = Node::create();
    both->addChild(sprite);
    both->addChild(copy);
    const std::vector<unsigned char> image = frame("scale9-grey-and-copy", both);
    EXPECT_TRUE(near(at(image, 16, 32), Pixel{74, 74, 74, 255}, 1)) << "grey";
    EXPECT_TRUE(near(at(image, 48, 32), Pixel{200, 40, 40, 255}, 1)) << "the copy draws as it did";

    // A grey sprite that loads another image stays grey.
    sprite->initWithFile(solid("blue.png", 16, 16, "(40, 40, 200, 255)"));
    sprite->setPosition(Vec2(16, 32));
    const std::vector<unsigned char> reloaded = frame("scale9-grey-reloaded", sprite);
    // 0.2126 x 40 + 0.7152 x 40 + 0.0722 x 200.
    EXPECT_TRUE(near(at(reloaded, 16, 32), Pixel{51, 51, 51, 255}, 1));
}

TEST_F(Scale9SpriteTest, AnUpdateAndACloneTakeAPartOfAnotherSprite)
{
    Sprite* source = Sprite::create(solid("sheet.png", 40, 20, "(255, 255, 255, 255)"));
    ASSERT_NE(source, nullptr);
    Scale9Sprite* sprite = Scale9Sprite::createEmpty();
    // The insets count from the corner of the 30 x 15 part, not of the sheet: right 30 - 5 - 20 =
    // 5, bottom 15 - 5 - 5 = 5.
    ASSERT_TRUE(sprite->updateWithSprite(source, Rect(10, 0, 30, 15), false, Rect(5, 5, 20, 5)));
    EXPECT_EQ(sprite->getTexture(), source->getTexture());
    EXPECT_EQ(sprite->getContentSize(), Size(30, 15));
    EXPECT_EQ(insets(sprite), (std::array<float, 4>{5, 5, 5, 5}));

    // The clone shares the texture and the part of it, but takes the insets given here instead of
    // the sprite's own.
    Scale9Sprite* clone = sprite->cloneWithCapInsets(Rect(1, 2, 3, 4));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->getTexture(), source->getTexture());
    EXPECT_TRUE(sameRect(clone->getTextureRect(), Rect(10, 0, 30, 15)));
    EXPECT_TRUE(sameRect(clone->getCapInsets(), Rect(1, 2, 3, 4)));
    // The nine-slice sprite is itself the sprite that is drawn, so it hands back itself and not an
    // inner node.
    EXPECT_EQ(clone->getSprite(), clone);
}

} // namespace

} // namespace kite::test
