/*
 * Checks how a Text sets up the Label it draws with: the choice between font file and system font,
 * the fit to a fixed size, the effects, and what a clone takes over. The texts are not added to
 * the scene; a test that needs the layout applied calls visit() itself with the fixture's
 * renderer. Fonts are cached outside the fixture, so its destructor has to release them in a set
 * order.
 */
#include "WidgetStage.h"

#include "../../support/SystemFonts.h"
#include "../../support/TempFolder.h"

#include "2d/FontAtlasCache.h"
#include "2d/FontFreeType.h"
#include "2d/Label.h"
#include "renderer/Renderer.h"
#include "ui/Text.h"

#include <filesystem>

namespace kite::test {

namespace {

using ui::Text;

class TextTest : public WidgetStage {
protected:
    TextTest() { renderer.init(); }
    ~TextTest() override
    {
        // The order matters: the pool lets go of the texts and their labels first, then the cache
        // drops the font atlases, and FreeType closes last because its fonts can't outlive the
        // library. The base class takes down the stage and the device after this body has run.
        stage.pool.clear();
        FontAtlasCache::purgeCachedData();
        FontFreeType::shutdownFreeType();
    }

    Renderer renderer;
};

TEST_F(TextTest, DescribesItselfAsLabelAndTakesTheLabelsSize)
{
    Text* text = Text::create("Channel", kSansFont, 20);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getDescription(), "Label");
    EXPECT_EQ(text->getType(), Text::Type::TTF);
    EXPECT_EQ(text->getStringLength(), 7);
    const Size natural = text->getLabelRenderer()->getContentSize();
    EXPECT_GT(natural.width, 0.0f);
    // A new text follows its label's size until it is told to ignore it.
    EXPECT_EQ(text->getContentSize(), natural);
    EXPECT_EQ(text->getAutoRenderSize(), natural);

    Text* plain = Text::create();
    EXPECT_EQ(plain->getFontName(), "Thonburi");
    EXPECT_FLOAT_EQ(plain->getFontSize(), 10.0f);
}

TEST_F(TextTest, AFixedSizeScalesTheLabelToFillItAndAnEmptyStringStaysAtOne)
{
    Text* text = Text::create("Channel", kSansFont, 20);
    // Measured before a box is set, as the unwrapped size that the later checks are based on.
    const Size natural = text->getAutoRenderSize();
    // Needed before setContentSize, since a text that follows its content would keep the label's
    // size instead.
    text->ignoreContentAdaptWithSize(false);
    text->setContentSize(Size(natural.width * 2, natural.height * 3));
    text->visit(&renderer, Mat4::IDENTITY, 0);
    Label* label = text->getLabelRenderer();
    EXPECT_EQ(label->getDimensions(), text->getContentSize());
    // The label's size once it is laid out inside the box; the scale is the box divided by this,
    // separately for each axis.
    const Size t = label->getContentSize();
    EXPECT_FLOAT_EQ(label->getScaleX(), text->getContentSize().width / t.width);
    EXPECT_FLOAT_EQ(label->getScaleY(), text->getContentSize().height / t.height);
    // The label sits at the middle of the box: half of twice the width is the width, half of three
    // times the height is 1.5 heights.
    EXPECT_EQ(label->getPosition(), Vec2(natural.width, natural.height * 1.5f));
    EXPECT_EQ(text->getAutoRenderSize(), natural) << "unwrapped";
    EXPECT_EQ(label->getDimensions(), text->getContentSize()) << "and the box put back";

    // Pressed while touch scale change is on: the normal scales plus 0.5.
    text->setTouchScaleChangeEnabled(true);
    text->setHighlighted(true);
    // The zoom is added, not multiplied: a scale of 2 would become 2.5, not 3.
    EXPECT_FLOAT_EQ(label->getScaleX(), text->getContentSize().width / t.width + 0.5f);
    text->setHighlighted(false);
    EXPECT_FLOAT_EQ(label->getScaleX(), text->getContentSize().width / t.width);

    Text* empty = Text::create("", kSansFont, 20);
    empty->ignoreContentAdaptWithSize(false);
    // An empty string gives the label no width to divide by, so both scales must stay at 1 even
    // though the box is 30 high.
    empty->setContentSize(Size(0, 30));
    empty->visit(&renderer, Mat4::IDENTITY, 0);
    EXPECT_FLOAT_EQ(empty->getLabelRenderer()->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(empty->getLabelRenderer()->getScaleY(), 1.0f);
}

TEST_F(TextTest, AnyExistingFileIsAFontFileAndGlowNeedsOne)
{
    TempFolder folder;
    // The ending is not one used for fonts, so the type has to come from the file's existence and
    // not from its name.
    const std::string renamed = folder / "font.data";
    std::filesystem::copy_file(kSansFont, renamed);
    // No file has this name, so it is taken as a system font.
    Text* text = Text::create("Ch", "Helvetica", 12);
    EXPECT_EQ(text->getType(), Text::Type::SYSTEM);
    text->enableGlow(Color4B::RED);
    EXPECT_EQ(text->getLabelEffectType(), LabelEffect::NORMAL) << "no glow on a system font";

    text->setFontName(renamed);
    EXPECT_EQ(text->getType(), Text::Type::TTF);
    EXPECT_EQ(text->getLabelRenderer()->getTTFConfig().fontFilePath, renamed);
    // Switching from a system font to a file keeps the size given at creation.
    EXPECT_FLOAT_EQ(text->getLabelRenderer()->getTTFConfig().fontSize, 12.0f);
    text->enableGlow(Color4B::RED);
    EXPECT_EQ(text->getLabelEffectType(), LabelEffect::GLOW);
    EXPECT_EQ(text->getEffectColor(), Color4B::RED);

    // The switch works in both directions: a name that is no file brings back the system font,
    // drawn as a string texture.
    text->setFontName("Helvetica");
    EXPECT_EQ(text->getType(), Text::Type::SYSTEM);
    EXPECT_EQ(text->getLabelRenderer()->getLabelType(), Label::LabelType::STRING_TEXTURE);
    EXPECT_EQ(text->getLabelRenderer()->getSystemFontName(), "Helvetica");
}

TEST_F(TextTest, ACloneCarriesFontColourAlignmentAndEffects)
{
    // Font and size differ from the defaults of a plain Text (Thonburi, 10), so a match in the
    // copy shows that they were carried over.
    Text* text = Text::create("Signal", kSansFont, 18);
    text->setTextColor(Color4B(10, 20, 30, 255));
    text->setTextHorizontalAlignment(TextHAlignment::RIGHT);
    text->setTextVerticalAlignment(TextVAlignment::BOTTOM);
    text->enableOutline(Color4B(200, 100, 50, 255), 2);
    text->enableShadow(Color4B(0, 0, 0, 255), Size(3, -3), 1);
    auto* copy = static_cast<Text*>(text->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getString(), "Signal");
    EXPECT_EQ(copy->getFontName(), kSansFont);
    EXPECT_FLOAT_EQ(copy->getFontSize(), 18.0f);
    EXPECT_EQ(copy->getTextColor(), Color4B(10, 20, 30, 255));
    EXPECT_EQ(copy->getTextHorizontalAlignment(), TextHAlignment::RIGHT);
    EXPECT_EQ(copy->getTextVerticalAlignment(), TextVAlignment::BOTTOM);
    // The shadow was enabled after the outline but has its own flag, so the effect type still
    // reads as outline.
    EXPECT_EQ(copy->getLabelEffectType(), LabelEffect::OUTLINE);
    EXPECT_EQ(copy->getOutlineSize(), 2);
    EXPECT_TRUE(copy->isShadowEnabled());
    EXPECT_EQ(copy->getShadowOffset(), Size(3, -3));
    EXPECT_FLOAT_EQ(copy->getShadowBlurRadius(), 1.0f);
}

} // namespace

} // namespace kite::test
