/*
 * Checks what a button reports through its getters, without comparing pixels: when its title label
 * comes into being, which kind of label a font name selects, where the content size comes from and
 * what a clone carries over. The size follows the normal image, or the title if there is no such
 * image, as long as the content size is ignored. Image and font files are written during the
 * tests, so each must exist before the call that loads it.
 */
#include "WidgetDrawing.h"

#include "../../../support/SystemFonts.h"

#include "2d/Label.h"
#include "ui/Button.h"
#include "ui/Scale9Sprite.h"

namespace kite::test {

namespace {

class ButtonTest : public WidgetDrawing {};

TEST_F(ButtonTest, TheFirstTitleIsA12PointLabelAndSizesATitleOnlyButton)
{
    ui::Button* button = ui::Button::create();
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isTouchEnabled());
    // The title label is created on demand. Setting the text the button already has creates none,
    // and until there is a label the getters answer with -1 for the size and white for the colour.
    button->setTitleText("");
    EXPECT_EQ(button->getTitleRenderer(), nullptr) << "the current (empty) text creates no title";
    EXPECT_EQ(button->getTitleFontSize(), -1.0f);
    EXPECT_EQ(button->getTitleColor(), Color3B::WHITE);

    button->setTitleText("Scan");
    ASSERT_NE(button->getTitleRenderer(), nullptr);
    EXPECT_FLOAT_EQ(button->getTitleFontSize(), 12.0f);
    EXPECT_EQ(button->getTitleText(), "Scan");
    const Size title = button->getTitleRenderer()->getContentSize();
    EXPECT_GT(title.width, 0.0f);
    EXPECT_EQ(button->getContentSize(), title) << "no normal image: the title's size";
    // The title sits in the middle of the button, which here is half its own size because the
    // button has taken that size.
    EXPECT_EQ(button->getTitleRenderer()->getPosition(), Vec2(title.width / 2, title.height / 2));

    button->setTitleFontSize(24);
    EXPECT_FLOAT_EQ(button->getTitleFontSize(), 24.0f);
    // With no normal image the button goes on following its title, so a larger font widens it too.
    EXPECT_GT(button->getContentSize().width, title.width);
    button->setTitleColor(Color3B(1, 2, 3));
    // The title colour has no alpha of its own; it reaches the label as an opaque text colour.
    EXPECT_EQ(button->getTitleRenderer()->getTextColor(), Color4B(1, 2, 3, 255));
    EXPECT_EQ(button->getTitleColor(), Color3B(1, 2, 3));
}

TEST_F(ButtonTest, TheFontNameChoosesBetweenFontFilesAndSystemFonts)
{
    ui::Button* button = ui::Button::create();
    button->setTitleText("Scan");
    // The path of a font file turns the title into a TTF label. A size set afterwards goes into
    // that label's font configuration.
    button->setTitleFontName(kSansFont);
    EXPECT_EQ(button->getTitleRenderer()->getLabelType(), Label::LabelType::TTF);
    EXPECT_EQ(button->getTitleFontName(), kSansFont);
    button->setTitleFontSize(20);
    EXPECT_FLOAT_EQ(button->getTitleRenderer()->getTTFConfig().fontSize, 20.0f);

    // A bitmap font is found by the lower-cased name.
    picture("PAGE.png", 4, 4, "[(255, 255, 255, 255)] * 16");
    // The font holds a single glyph, id 83, which is the letter S that begins the title. The page
    // it names was written just above and has to be there before the button loads the font.
    const std::string fnt = folder.write("TITLE.FNT", "info face=\"T\" size=8\ncommon lineHeight=8 base=6 scaleW=4 "
                                                      "scaleH=4 pages=1\npage id=0 file=\"PAGE.png\"\nchars count=1\n"
                                                      "char id=83 x=0 y=0 width=4 height=4 xoffset=0 yoffset=0 "
                                                      "xadvance=5 page=0 chnl=0\n");
    button->setTitleFontName(fnt);
    EXPECT_EQ(button->getTitleRenderer()->getLabelType(), Label::LabelType::BMFONT);
    EXPECT_EQ(button->getTitleFontName(), fnt);
    // The size is read after the switch to the bitmap font, so the check compares the label with
    // itself before and after the call that must not change it.
    const float size = button->getTitleFontSize();
    button->setTitleFontSize(40);
    EXPECT_FLOAT_EQ(button->getTitleFontSize(), size) << "a bitmap-font title keeps its size";

    // A name that is neither a font file nor a bitmap font ends up as a system font label, and the
    // button still reports the name as it was given.
    button->setTitleFontName("No Such Font");
    EXPECT_EQ(button->getTitleRenderer()->getLabelType(), Label::LabelType::STRING_TEXTURE);
    EXPECT_EQ(button->getTitleFontName(), "No Such Font");
}

TEST_F(ButtonTest, TheContentSizeFollowsTheNormalImageOnlyWhileIgnoringTheContentSize)
{
    const std::string big = solid("big.png", 40, 20, "(200, 40, 40, 255)");
    const std::string small = solid("small.png", 10, 10, "(40, 40, 200, 255)");
    // The pressed and disabled images are smaller than the normal one, so a size taken from either
    // of them would show up as 10 x 10.
    ui::Button* button = ui::Button::create(big, small, small);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getContentSize(), Size(40, 20)) << "pressed and disabled images never change it";
    button->loadTextureNormal(small);
    EXPECT_EQ(button->getContentSize(), Size(10, 10));
    EXPECT_EQ(button->getNormalFile().file, small);
    EXPECT_EQ(button->getNormalFile().type, 0);

    button->ignoreContentAdaptWithSize(false);
    button->setContentSize(Size(64, 32));
    // The size set by hand wins now: the 40 x 20 image is loaded but the button stays at 64 x 32.
    button->loadTextureNormal(big);
    EXPECT_EQ(button->getContentSize(), Size(64, 32));

    button->loadTextureNormal("");
    EXPECT_EQ(button->getNormalFile().file, "");
    button->resetPressedRender();
    EXPECT_EQ(button->getPressedFile().file, "");
    // Still the size of the last normal image loaded, although its file name has been cleared.
    EXPECT_TRUE(button->getNormalTextureSize().equals(Size(40, 20)));
}

TEST_F(ButtonTest, FramesAndTitleLabelsCanBeHandedInAndTheSameLabelAgainIsKept)
{
    ui::Button* button = ui::Button::create();
    Sprite* source = Sprite::create(solid("frame.png", 30, 16, "(1, 2, 3, 255)"));
    ASSERT_NE(source, nullptr);
    button->loadTextureNormalFromFrame(source->getSpriteFrame());
    EXPECT_EQ(button->getContentSize(), Size(30, 16));
    // An image handed in as a frame has no file name, yet it has to count as loaded for the
    // disabled button to turn it grey.
    button->setEnabled(false);
    EXPECT_EQ(button->getRendererNormal()->getState(), ui::Scale9Sprite::State::GRAY) << "a loaded normal image";

    Label* label = Label::createWithTTF("Go", kSansFont, 14);
    button->setTitleLabel(label);
    EXPECT_EQ(button->getTitleRenderer(), label);
    // Handing in the current label again must not detach it; it stays a child of the button,
    // centred at half of 30 x 16.
    button->setTitleLabel(label);
    EXPECT_EQ(button->getTitleRenderer(), label);
    EXPECT_EQ(label->getParent(), button);
    EXPECT_EQ(label->getPosition(), Vec2(15, 8));
    Label* other = Label::create();
    // A different label takes the old one's place, and the old one loses its parent.
    button->setTitleLabel(other);
    EXPECT_EQ(label->getParent(), nullptr);
    EXPECT_EQ(button->getTitleRenderer(), other);
}

TEST_F(ButtonTest, ACloneHasTheSameImagesTitleAndZoom)
{
    ui::Button* button = ui::Button::create(solid("red.png", 20, 20, "(200, 40, 40, 255)"));
    button->setTitleText("Scan");
    button->setTitleFontName(kSansFont);
    button->setTitleFontSize(16);
    button->setTitleColor(Color3B(9, 8, 7));
    button->setZoomScale(0.3f);
    button->setPressedActionEnabled(true);
    button->setScale9Enabled(true);
    // These insets leave 5 points on each side of the 20 x 20 image, so they fit and the clone can
    // be compared with exactly the values set here.
    button->setCapInsets(Rect(5, 5, 10, 10));

    auto* copy = static_cast<ui::Button*>(button->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDescription(), "Button");
    EXPECT_EQ(copy->getTitleText(), "Scan");
    EXPECT_EQ(copy->getTitleFontName(), kSansFont);
    EXPECT_FLOAT_EQ(copy->getTitleFontSize(), 16.0f);
    EXPECT_EQ(copy->getTitleColor(), Color3B(9, 8, 7));
    EXPECT_FLOAT_EQ(copy->getZoomScale(), 0.3f);
    EXPECT_TRUE(copy->isScale9Enabled());
    EXPECT_TRUE(copy->getCapInsetsNormalRenderer().equals(Rect(5, 5, 10, 10)));
    EXPECT_EQ(copy->getNormalFile().file, button->getNormalFile().file);
    // The clone uses the very same texture object, not a second copy of the image.
    EXPECT_EQ(copy->getRendererNormal()->getTexture(), button->getRendererNormal()->getTexture());
}

} // namespace

} // namespace kite::test
