/*
 * Checks which part of its image a loading bar shows at a given percentage, growing from the left,
 * mirrored from the right and as a nine-slice. The three bars are stacked at different heights in
 * one node and drawn in a single frame. Since each quarter of the image has its own colour, a
 * sample tells both whether the bar reaches a point and which piece of the image landed there.
 */
#include "WidgetDrawing.h"

#include "renderer/Texture2D.h"
#include "ui/LoadingBar.h"
#include "ui/Scale9Sprite.h"

namespace kite::test {

namespace {

using ui::LoadingBar;

class LoadingBarDrawingTest : public WidgetDrawing {};

TEST_F(LoadingBarDrawingTest, AQuarterGrowsFromTheLeftOrMirroredFromTheRight)
{
    // Four 4-pixel columns: red, green, blue, white.
    const std::string columns = picture("columns.png", 16, 4,
                                        "[[(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255), "
                                        "(255, 255, 255, 255)][x // 4] for y in range(4) for x in range(16)]");
    LoadingBar* left = LoadingBar::create(columns, 25);
    LoadingBar* right = LoadingBar::create(columns, 25);
    right->setDirection(LoadingBar::Direction::RIGHT);
    LoadingBar* sliced = LoadingBar::create(columns, 100);
    sliced->setScale9Enabled(true);
    // Leaves the red and the white column as fixed caps and the green and blue ones as the middle
    // that stretches.
    sliced->setCapInsets(Rect(4, 0, 8, 4));
    sliced->setContentSize(Size(48, 4));
    // Set after the size, so half of the 48 points is shown: 24, from x 8 to 32.
    sliced->setPercent(50);
    Node* all = Node::create();
    for (auto [bar, y] : {std::pair{left, 52.0f}, std::pair{right, 40.0f}, std::pair{sliced, 16.0f}}) {
        // Nearest sampling keeps neighbouring columns from blending, which lets the samples be
        // compared with a tolerance of 0.
        bar->getBarRenderer()->getTexture()->setAliasTexParameters();
        bar->setPosition(Vec2(32, y));
        all->addChild(bar);
    }
    const std::vector<unsigned char> image = frame("loading-bars", all);

    const Pixel red{255, 0, 0, 255}, white{255, 255, 255, 255}, blue{0, 0, 255, 255}, black{0, 0, 0, 255};
    // The plain bars span x 24 .. 40; a quarter is 4 pixels.
    EXPECT_TRUE(near(at(image, 25, 52), red, 0)) << "left: the image's left quarter at the left end";
    EXPECT_TRUE(near(at(image, 28, 52), black, 0));
    EXPECT_TRUE(near(at(image, 38, 40), red, 0)) << "right: mirrored, at the right end";
    EXPECT_TRUE(near(at(image, 35, 40), black, 0));
    // The nine-slice bar spans x 8 .. 56 at 100 %; at 50 % x 8 .. 32, its
    // 4-pixel caps red and white around the stretched middle.
    EXPECT_TRUE(near(at(image, 9, 16), red, 0));
    EXPECT_TRUE(near(at(image, 30, 16), white, 0));
    // The middle is 24 - 2 x 4 = 16 wide, x 12 .. 28. Green and blue meet at x 20, so either
    // colour is accepted there.
    EXPECT_TRUE(near(at(image, 20, 16), blue, 0).operator bool() ||
                near(at(image, 20, 16), Pixel({0, 255, 0, 255}), 0).operator bool());
    EXPECT_TRUE(near(at(image, 34, 16), black, 0));
}

} // namespace

} // namespace kite::test
