/*
 * Draws buttons into an image with frame and compares single pixels with expected colours, within
 * the tolerance given to near. The source images are made during the test by solid and picture.
 * Pixels are sampled just inside and just outside an edge, so a check tells the drawn size as well
 * as the colour, and with it whether the button is zoomed.
 */
#include "WidgetDrawing.h"

#include "renderer/Texture2D.h"
#include "ui/Button.h"
#include "ui/Scale9Sprite.h"

namespace kite::test {

namespace {

class ButtonDrawingTest : public WidgetDrawing {};

TEST_F(ButtonDrawingTest, PressedZoomsByATenthAndDisabledTurnsGrey)
{
    ui::Button* button = ui::Button::create(solid("normal.png", 40, 40, "(200, 40, 40, 255)"));
    ASSERT_NE(button, nullptr);
    button->setPosition(Vec2(32, 32));
    EXPECT_EQ(button->getContentSize(), Size(40, 40));

    // Normal: x 12 .. 52.
    std::vector<unsigned char> image = frame("button-normal", button);
    EXPECT_TRUE(near(at(image, 32, 32), kRed, 1));
    EXPECT_TRUE(near(at(image, 12, 32), kRed, 1));
    EXPECT_TRUE(near(at(image, 11, 32), kBlack, 0));
    EXPECT_TRUE(near(at(image, 52, 32), kBlack, 0));

    // Pressed without a pressed image: the normal image at 1.1, x 10 .. 54,
    // at once, with nothing drawn over it.
    button->setHighlighted(true);
    image = frame("button-pressed", button);
    EXPECT_FLOAT_EQ(button->getRendererNormal()->getScaleX(), 1.1f);
    EXPECT_TRUE(near(at(image, 32, 32), kRed, 1));
    EXPECT_TRUE(near(at(image, 10, 32), kRed, 1));
    EXPECT_TRUE(near(at(image, 53, 53), kRed, 1));
    EXPECT_TRUE(near(at(image, 9, 32), kBlack, 0));

    button->setHighlighted(false);
    image = frame("button-released", button);
    // x 11 is covered only while the image is zoomed, so black here shows that the button is back
    // to its 40-point width.
    EXPECT_TRUE(near(at(image, 11, 32), kBlack, 0));

    // Disabled without a disabled image: the normal image in grey, at 1.0.
    button->setEnabled(false);
    image = frame("button-disabled", button);
    EXPECT_TRUE(near(at(image, 32, 32), kGrey, 1));
    EXPECT_TRUE(near(at(image, 11, 32), kBlack, 0));
    button->setEnabled(true);
    // Enabling again must bring the colour back without reloading the image.
    image = frame("button-enabled-again", button);
    EXPECT_TRUE(near(at(image, 32, 32), kRed, 1));
}

TEST_F(ButtonDrawingTest, APressedImageReplacesTheNormalOneAndZoomsOnlyWithThePressedAction)
{
    ui::Button* button = ui::Button::create(solid("normal.png", 40, 40, "(200, 40, 40, 255)"),
                                            solid("pressed.png", 40, 40, "(40, 40, 200, 255)"));
    ASSERT_NE(button, nullptr);
    button->setPosition(Vec2(32, 32));
    button->setHighlighted(true);
    std::vector<unsigned char> image = frame("button-pressed-image", button);
    EXPECT_TRUE(near(at(image, 32, 32), kBlue, 1));
    EXPECT_TRUE(near(at(image, 11, 32), kBlack, 0)) << "no zoom without the pressed action";
    EXPECT_FLOAT_EQ(button->getRendererClicked()->getScaleX(), 1.0f);

    // The button is released before the action is switched on, so that the next highlight is a
    // fresh press that runs with the action enabled.
    button->setHighlighted(false);
    button->setPressedActionEnabled(true);
    button->setHighlighted(true);
    // The pressed image grows over 0.05 s; the normal one is set at once.
    EXPECT_EQ(button->getRendererClicked()->getNumberOfRunningActions(), 1);
    EXPECT_FLOAT_EQ(button->getRendererNormal()->getScaleX(), 1.1f);
    button->setHighlighted(false);
    // Releasing stops the animation at once and puts the scale back to 1, with no frame needed in
    // between.
    EXPECT_EQ(button->getRendererClicked()->getNumberOfRunningActions(), 0);
    EXPECT_FLOAT_EQ(button->getRendererClicked()->getScaleX(), 1.0f);
    image = frame("button-pressed-image-released", button);
    EXPECT_TRUE(near(at(image, 32, 32), kRed, 1));
}

TEST_F(ButtonDrawingTest, ANineSliceButtonStretchesItsEdgesAndKeepsItsCorners)
{
    // 12 x 12: red corners of 4, blue elsewhere.
    const std::string panel =
        picture("panel.png", 12, 12,
                "[((200, 40, 40, 255) if (x < 4 or x >= 8) and (y < 4 or y >= 8) else (40, 40, 200, 255)) for y in "
                "range(12) for x in range(12)]");
    ui::Button* button = ui::Button::create(panel);
    ASSERT_NE(button, nullptr);
    // Nearest-texel sampling keeps the colours sharp. With smoothing, red and blue would blend
    // where the stretched parts meet the corners, and a tolerance of 1 would be too tight.
    button->getRendererNormal()->getTexture()->setAliasTexParameters();
    button->setScale9Enabled(true);
    // The insets name the middle part: 4 points in from each side of a 12 x 12 image, which leaves
    // 4-point corners.
    button->setCapInsets(Rect(4, 4, 4, 4));
    // The corners keep their 4 points, so the middle part stretches from 4 x 4 to 40 x 16.
    button->setContentSize(Size(48, 24));
    button->setPosition(Vec2(32, 32));
    EXPECT_FALSE(button->isIgnoreContentAdaptWithSize());
    button->ignoreContentAdaptWithSize(true);
    EXPECT_EQ(button->getContentSize(), Size(48, 24)) << "a nine-slice button keeps its size";
    // x 8 .. 56, y 20 .. 44.
    std::vector<unsigned char> image = frame("button-nine-slice", button);
    // The lower left corner fills x 8 to 12 and y 20 to 24, the upper right one x 52 to 56 and y
    // 40 to 44. These two samples lie inside them.
    EXPECT_TRUE(near(at(image, 9, 21), kRed, 1));
    EXPECT_TRUE(near(at(image, 54, 42), kRed, 1));
    EXPECT_TRUE(near(at(image, 9, 25), kBlue, 1)) << "left edge, above the 4-point corner";
    EXPECT_TRUE(near(at(image, 32, 21), kBlue, 1)) << "bottom edge, stretched";
    EXPECT_TRUE(near(at(image, 32, 32), kBlue, 1));
    EXPECT_TRUE(near(at(image, 7, 32), kBlack, 0));
}

} // namespace

} // namespace kite::test
