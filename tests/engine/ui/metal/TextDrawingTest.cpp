/*
 * Draws a button with a title above a plain text and checks that letters of both appear. The exact
 * glyph pixels depend on the font's rasterising, so the test counts bright pixels by colour and
 * region instead of comparing fixed points.
 */
#include "WidgetDrawing.h"

#include "../../../support/SystemFonts.h"

#include "2d/Label.h"
#include "ui/Button.h"
#include "ui/Text.h"

namespace kite::test {

namespace {

class TextDrawingTest : public WidgetDrawing {};

TEST_F(TextDrawingTest, AButtonTitleAndATextDrawTheirLetters)
{
    ui::Button* button = ui::Button::create(solid("plate.png", 56, 24, "(40, 40, 160, 255)"));
    button->setTitleFontName(kSansFont);
    button->setTitleText("OK");
    button->setTitleFontSize(16);
    button->setPosition(Vec2(32, 44));
    ui::Text* text = ui::Text::create("Wi", kSansFont, 14);
    text->setTextColor(Color4B(255, 255, 0, 255));
    text->setPosition(Vec2(32, 14));
    Node* both = Node::create();
    both->addChild(button);
    both->addChild(text);
    const std::vector<unsigned char> image = frame("button-title-and-text", both);

    // Somewhere on the plate the white title shows, and somewhere around
    // the text the yellow letters.
    int whiteOnPlate = 0, yellow = 0;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const Pixel p = at(image, x, y);
            // The plate covers y 32 .. 56 and the text is centred at y 14, so the row limits keep
            // them apart. The plate's own (40, 40, 160) passes neither colour test.
            whiteOnPlate += y > 32 && p[0] > 200 && p[1] > 200 && p[2] > 200;
            yellow += y < 28 && p[0] > 200 && p[1] > 200 && p[2] < 60;
        }
    }
    EXPECT_GT(whiteOnPlate, 10);
    EXPECT_GT(yellow, 10);
    EXPECT_TRUE(near(at(image, 6, 36), Pixel({40, 40, 160, 255}), 1)) << "the plate around the title";
}

} // namespace

} // namespace kite::test
