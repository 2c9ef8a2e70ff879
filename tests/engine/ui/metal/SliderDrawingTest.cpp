/*
 * Compares the two ways a slider shows its progress image at 25 %: cut to its first quarter, or
 * squeezed whole into the filled part. Two sliders with the same images, size and percentage are
 * drawn one above the other in a single frame. The image's four coloured columns reveal which way
 * was used, and the plain grey bar shows where the progress ends.
 */
#include "WidgetDrawing.h"

#include "renderer/Texture2D.h"
#include "ui/Scale9Sprite.h"
#include "ui/Slider.h"

namespace kite::test {

namespace {

using ui::Slider;

class SliderDrawingTest : public WidgetDrawing {};

TEST_F(SliderDrawingTest, TheProgressIsCutWithoutNineSliceAndStretchedWithIt)
{
    // The progress image: four 4-pixel columns red, green, blue, white.
    const std::string progress = picture("columns.png", 16, 4,
                                         "[[(255, 0, 0, 255), (0, 255, 0, 255), (0, 0, 255, 255), "
                                         "(255, 255, 255, 255)][x // 4] for y in range(4) for x in range(16)]");
    const std::string bar = solid("bar.png", 16, 4, "(90, 90, 90, 255)");
    // Alpha 0 makes the ball invisible; otherwise it would cover the end of the progress, where
    // the samples are taken.
    const std::string ball = solid("ball.png", 2, 2, "(255, 255, 0, 0)");

    Slider* cut = Slider::create(bar, ball);
    cut->loadProgressBarTexture(progress);
    // Lets the size set next apply in place of the bar image's own 16 x 4.
    cut->ignoreContentAdaptWithSize(false);
    cut->setContentSize(Size(48, 8));
    cut->setPosition(Vec2(32, 48));
    cut->setPercent(25);
    Slider* stretched = Slider::create(bar, ball);
    stretched->loadProgressBarTexture(progress);
    stretched->setScale9Enabled(true);
    // The centre is the whole image, so there are no fixed caps and every column stretches alike.
    stretched->setCapInsets(Rect(0, 0, 16, 4));
    stretched->setContentSize(Size(48, 8));
    stretched->setPosition(Vec2(32, 16));
    stretched->setPercent(25);
    for (Slider* s : {cut, stretched}) {
        s->getBarRenderer()->getTexture()->setAliasTexParameters();
        s->getProgressBarRenderer()->getTexture()->setAliasTexParameters();
    }
    Node* both = Node::create();
    both->addChild(cut);
    both->addChild(stretched);
    const std::vector<unsigned char> image = frame("slider-progress", both);

    const Pixel red{255, 0, 0, 255}, grey{90, 90, 90, 255};
    // Both bars span x 8 .. 56; a quarter is 12 points.
    // Cut: the red quarter of the image, scaled by 3: x 8 .. 20, all red.
    EXPECT_TRUE(near(at(image, 9, 48), red, 1));
    EXPECT_TRUE(near(at(image, 18, 48), red, 1));
    EXPECT_TRUE(near(at(image, 21, 48), grey, 1));
    // Stretched: the whole image squeezed into x 8 .. 20.
    EXPECT_TRUE(near(at(image, 8, 16), red, 1));
    // Sixteen pixels in 12 points leave 3 for each column: red 8 .. 11, green 11 .. 14, blue 14 ..
    // 17, white 17 .. 20.
    EXPECT_TRUE(near(at(image, 13, 16), Pixel({0, 255, 0, 255}), 1));
    EXPECT_TRUE(near(at(image, 19, 16), Pixel({255, 255, 255, 255}), 1));
    EXPECT_TRUE(near(at(image, 21, 16), grey, 1));
}

} // namespace

} // namespace kite::test
