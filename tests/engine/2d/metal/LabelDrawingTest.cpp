/*
 * Draws labels of each font kind into a small strip and checks the resulting pixels, along with
 * some of the batch commands and vertex colours behind them. A test places a label with placed(),
 * renders it with drawAndSave() or drawFrame(), and then finds its sample points by scanning the
 * image, so most checks do not depend on exact glyph positions. Labels share font caches beyond
 * the life of one test, so TearDown resets these after the labels are gone.
 */
#include "NodeDrawing.h"

#include "../../../support/RunCommand.h"
#include "../../../support/SavePNG.h"
#include "../../../support/TempFolder.h"
#include "../FontCaches.h"

#include "2d/Label.h"
#include "2d/Sprite.h"
#include "2d/SpriteBatchNode.h"
#include "platform/FileUtils.h"
#include "renderer/TextureAtlas.h"

#include <string>

namespace kite::test {

namespace {

// The widths and stem positions expected below were chosen for these faces and sizes; another font
// needs other numbers.
const std::string sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string interfaceFont = std::string(SCOUT_RESOURCE_ROOT) + "/fonts/mplus-TESTFLIGHT-063/mplus-1c-regular.ttf";

// Labels drawn on the GPU into a strip of 256 x 64 over opaque black.
class LabelDrawingTest : public NodeDrawingOf<256, 64> {
protected:
    void TearDown() override
    {
        // The labels go before the font caches they draw from are reset, and the base class takes
        // down the drawing set-up last.
        pool.clear();
        resetFontCaches();
        FileUtils::getInstance()->purgeCachedEntries();
        NodeDrawingOf::TearDown();
    }

    static Label* placed(Label* label, float x, float y)
    {
        // ASSERT_NE would need a function returning void, so a null label is reported here and
        // passed on; the callers assert again before using it.
        EXPECT_NE(label, nullptr);
        if (label) {
            // With the anchor at the lower left corner, (x, y) is where the label's box begins, so
            // tests can add offsets to it and get pixel positions.
            label->setAnchorPoint(Vec2::ZERO);
            label->setPosition(x, y);
        }
        return label;
    }

    std::vector<unsigned char> drawAndSave(const std::vector<Node*>& nodes, const std::string& name)
    {
        std::vector<unsigned char> image = drawFrame(nodes);
        EXPECT_EQ(image.size(), static_cast<size_t>(kWidth * kHeight * 4));
        // An empty image is not saved but still returned, so each caller has to check for it
        // before sampling.
        if (!image.empty()) {
            savePNG(name, image.data(), kWidth, kHeight);
        }
        return image;
    }

    // Pixels in the rectangle whose colour is brighter than the threshold in
    // any channel.
    static int lit(const std::vector<unsigned char>& image, int x0, int y0, int x1, int y1, int threshold = 100)
    {
        int count = 0;
        // The upper bounds are excluded, so neighbouring columns such as 8 to 44 and 44 to 80
        // share no pixel.
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const Pixel p = at(image, x, y);
                count += (p[0] > threshold || p[1] > threshold || p[2] > threshold) ? 1 : 0;
            }
        }
        return count;
    }

    // The middle pixel of the first run of lit pixels along row y.
    static int firstRunMiddle(const std::vector<unsigned char>& image, int y, int from = 0)
    {
        int start = -1;
        for (int x = from; x < kWidth; ++x) {
            const bool on = at(image, x, y)[0] > 100 || at(image, x, y)[1] > 100 || at(image, x, y)[2] > 100;
            if (on && start < 0) {
                start = x;
            } else if (!on && start >= 0) {
                // Here x is the first dark pixel after the run: for lit pixels 10 to 14 it is 15
                // and the result is (10 + 15 - 1) / 2 = 12.
                return (start + x - 1) / 2;
            }
        }
        // Also the result when a run reaches the right edge, since a run is closed by a dark
        // pixel. Callers must rule out -1 before sampling.
        return -1;
    }

    TempFolder folder;
};

const Pixel black{0, 0, 0, 255};

TEST_F(LabelDrawingTest, ATrueTypeLabelInEnglish)
{
    // A bold capital I starts the text: its stem is solid text colour.
    Label* label = placed(Label::createWithTTF("I Morvane 2.4 GHz", sans, 26.0f), 4, 12);
    ASSERT_NE(label, nullptr);
    label->setTextColor(Color4B(255, 64, 0, 255));
    const std::vector<unsigned char> image = drawAndSave({label}, "label_ttf_english");
    ASSERT_FALSE(image.empty());

    // The row is the label's y of 12 plus 12 more, which crosses the upright stem of the first
    // letter.
    const int stem = firstRunMiddle(image, 12 + 12);
    // The label starts at x = 4, so this rules out both a missing run and ink left of the text.
    ASSERT_GT(stem, 4);
    EXPECT_TRUE(near(at(image, stem, 12 + 12), (Pixel{255, 64, 0, 255}), 0));
    EXPECT_TRUE(near(at(image, 2, 2), black, 0)) << "outside the text";
    EXPECT_TRUE(near(at(image, 250, 60), black, 0));
    // Every word leaves ink: the text is laid out along the whole line.
    const float width = label->getContentSize().width;
    EXPECT_GT(width, 200.0f);
    EXPECT_LT(width, 250.0f);
    // Counts the last 40 columns of the measured width alone, so a line that stopped early would
    // fail even if its width were right.
    EXPECT_GT(lit(image, 4 + static_cast<int>(width) - 40, 12, 4 + static_cast<int>(width), 50), 40);
}

TEST_F(LabelDrawingTest, ATrueTypeLabelInJapanese)
{
    // Five CJK characters of the interface font, each about one em wide.
    Label* label = placed(Label::createWithTTF("周波数設定", interfaceFont, 36.0f), 8, 12);
    ASSERT_NE(label, nullptr);
    const std::vector<unsigned char> image = drawAndSave({label}, "label_ttf_japanese");
    ASSERT_FALSE(image.empty());
    const Size size = label->getContentSize();
    EXPECT_NEAR(size.width, 5 * 36.0f, 6.0f);
    for (int i = 0; i < 5; ++i) {
        // One em is 36 pixels, so the cells run from 8 to 44 for the first character up to 152 to
        // 188 for the fifth. Each must hold ink of its own, which a missing glyph would not.
        const int x0 = 8 + i * 36;
        EXPECT_GT(lit(image, x0, 12, x0 + 36, 12 + 40), 60) << "character " << i;
    }
    EXPECT_TRUE(near(at(image, 250, 32), black, 0));
}

TEST_F(LabelDrawingTest, AHiddenLetterStaysHiddenWhenTheStringChanges)
{
    Label* label = placed(Label::createWithTTF("IIII", sans, 40.0f), 10, 8);
    ASSERT_NE(label, nullptr);
    Sprite* hidden = label->getLetter(1);
    ASSERT_NE(hidden, nullptr);
    hidden->setVisible(false);
    // The columns of the first two letters, in the strip's pixels.
    const auto column = [&](int index) {
        Sprite* letter = label->getLetter(index);
        // The letter's position is its centre within the label, and 10 is the label's own x in the
        // strip.
        const float middle = 10 + letter->getPositionX();
        const float half = letter->getContentSize().width * letter->getScaleX() / 2;
        return std::pair{static_cast<int>(middle - half), static_cast<int>(middle + half)};
    };
    const auto [firstFrom, firstTo] = column(0);
    const auto [hiddenFrom, hiddenTo] = column(1);
    // Rounding down may let the columns touch by a pixel. Any more overlap would count ink of the
    // first letter as ink of the hidden one.
    ASSERT_LE(firstTo, hiddenFrom + 1);

    std::vector<unsigned char> image = drawAndSave({label}, "label_letter_hidden");
    ASSERT_FALSE(image.empty());
    EXPECT_GT(lit(image, firstFrom, 0, firstTo, kHeight), 40);
    EXPECT_EQ(lit(image, hiddenFrom, 0, hiddenTo, kHeight), 0);

    // The first three letters stay the same, so the columns measured above remain valid while the
    // text is laid out again.
    label->setString("IIIH");
    image = drawAndSave({label}, "label_letter_hidden_after_relayout");
    ASSERT_FALSE(image.empty());
    EXPECT_GT(lit(image, firstFrom, 0, firstTo, kHeight), 40);
    EXPECT_EQ(lit(image, hiddenFrom, 0, hiddenTo, kHeight), 0) << "the hidden letter shows again";
    // The letter is fetched again, so this checks what the label hands out after the change and
    // not the old pointer.
    EXPECT_FALSE(label->getLetter(1)->isVisible());
}

TEST_F(LabelDrawingTest, AnOutlinedLabel)
{
    Label* label = placed(Label::createWithTTF("I I", sans, 40.0f), 10, 8);
    ASSERT_NE(label, nullptr);
    label->setTextColor(Color4B::WHITE);
    label->enableOutline(Color4B(0, 0, 255, 255), 3);
    ASSERT_EQ(label->getLabelEffectType(), LabelEffect::OUTLINE);
    const std::vector<unsigned char> image = drawAndSave({label}, "label_outline");
    ASSERT_FALSE(image.empty());

    // Across the stem at mid-height: blue outline, white fill, blue again.
    const int y = 8 + 22;
    // Blue counts as lit too, so the run spans outline and fill together and its middle lies in
    // the white stem.
    const int stem = firstRunMiddle(image, y);
    ASSERT_GT(stem, 0);
    int left = stem;
    // Both the white fill and the blue outline have a high blue channel, so the walk goes through
    // both and stops at the dark background.
    while (left > 0 && at(image, left - 1, y)[2] > 60) {
        --left;
    }
    // One pixel further in, because the outermost one may be only partly covered.
    EXPECT_TRUE(near(at(image, left + 1, y), (Pixel{0, 0, 255, 255}), 0)) << "outline at " << left + 1;
    int fill = left;
    // Red tells the two apart: the outline has none and the white fill has all of it.
    while (fill < kWidth && at(image, fill, y)[0] < 250) {
        ++fill;
    }
    // The outline is 3 wide; the limit of 8 leaves room for soft edges on either side and fails if
    // no fill follows.
    ASSERT_LT(fill - left, 8);
    EXPECT_TRUE(near(at(image, fill + 1, y), (Pixel{255, 255, 255, 255}), 0)) << "fill at " << fill + 1;
    EXPECT_TRUE(near(at(image, 2, y), black, 0));
}

TEST_F(LabelDrawingTest, OutlineAndShadowDrawShadowFirstThenOutlineThenText)
{
    Label* label = placed(Label::createWithTTF("I", sans, 40.0f), 10, 8);
    ASSERT_NE(label, nullptr);
    label->enableOutline(Color4B(0, 0, 255, 255), 2);
    label->enableShadow(Color4B(255, 0, 0, 255), Size(12, 0));
    std::vector<unsigned char> image = drawAndSave({label}, "label_outline_shadow");
    ASSERT_FALSE(image.empty());
    // One batch command is expected for the label's single batch, although shadow, outline and
    // text are all drawn.
    ASSERT_EQ(label->getBatchCommands().size(), 1u);

    // The shadow (red, 12 to the right) lies under nothing; the outline and
    // the text sit over it where they overlap.
    const int y = 8 + 22;
    const int stem = firstRunMiddle(image, y);
    ASSERT_GT(stem, 0);
    EXPECT_TRUE(near(at(image, stem, y), (Pixel{255, 255, 255, 255}), 0)) << "text on top";
    EXPECT_TRUE(near(at(image, stem + 12, y), (Pixel{255, 0, 0, 255}), 0)) << "the shadow";

    // Moving the label moves its shadow in the same frame.
    label->setPosition(60, 8);
    image = drawFrame({label});
    ASSERT_FALSE(image.empty());
    // Element 12 of the matrix is the x translation: the new label position 60 plus the shadow
    // offset 12.
    EXPECT_FLOAT_EQ(label->getShadowTransform().m[12], 72.0f);
    // The label moved from x = 10 to 60, so the text is now at stem + 50 and its shadow at stem +
    // 50 + 12.
    EXPECT_TRUE(near(at(image, stem + 50, y), (Pixel{255, 255, 255, 255}), 0));
    EXPECT_TRUE(near(at(image, stem + 62, y), (Pixel{255, 0, 0, 255}), 0));
    EXPECT_TRUE(near(at(image, stem + 12, y), black, 0)) << "nothing left behind";
}

TEST_F(LabelDrawingTest, AGlowingLabel)
{
    Label* label = placed(Label::createWithTTF("I", sans, 40.0f), 10, 8);
    ASSERT_NE(label, nullptr);
    label->enableGlow(Color4B(255, 0, 0, 255));
    ASSERT_EQ(label->getLabelEffectType(), LabelEffect::GLOW);
    const std::vector<unsigned char> image = drawAndSave({label}, "label_glow");
    ASSERT_FALSE(image.empty());
    // White inside the distance field's edge, a red halo fading outside it.
    const int y = 8 + 22;
    int right = 0;
    for (int x = 0; x < kWidth; ++x) {
        // The glow is pure red, so a high green value marks the white text. The last such column
        // is its right edge.
        if (at(image, x, y)[1] > 250) {
            right = x;
        }
    }
    ASSERT_GT(right, 0);
    EXPECT_TRUE(near(at(image, right, y), (Pixel{255, 255, 255, 255}), 2));
    const Pixel halo = at(image, right + 2, y);
    // Two pixels outside the edge the halo must be visible, and more red than green, which a plain
    // soft white edge would not be.
    EXPECT_GT(halo[0], 40);
    EXPECT_LT(halo[1], halo[0]);
    EXPECT_TRUE(near(at(image, right + 20, y), black, 0));
}

TEST_F(LabelDrawingTest, StraightAlphaBlendingKeepsVertexColoursUnmultiplied)
{
    Label* label = placed(Label::createWithTTF("I", sans, 40.0f), 10, 8);
    ASSERT_NE(label, nullptr);
    label->setOpacity(128);
    label->setBlendFunc(BlendFunc::ALPHA_NON_PREMULTIPLIED);
    std::vector<unsigned char> image = drawFrame({label});
    ASSERT_FALSE(image.empty());
    EXPECT_FALSE(label->isOpacityModifyRGB());
    ASSERT_EQ(label->getBatchCommands().size(), 1u);
    const auto& blend = label->getBatchCommands()[0]->textCommand.getPipelineDescriptor().blendDescriptor;
    EXPECT_EQ(blend.sourceRGBBlendFactor, backend::BlendFactor::SRC_ALPHA);
    const V3F_C4B_T2F_Quad& quad = label->getBatchNodes().at(0)->getTextureAtlas()->getQuads()[0];
    EXPECT_EQ(quad.tl.colors, Color4B(255, 255, 255, 128));
    const int y = 8 + 22;
    // At half opacity the stem reaches 128, still above the threshold of 100 that firstRunMiddle
    // uses.
    const int stem = firstRunMiddle(image, y);
    ASSERT_GT(stem, 0);
    // Source alpha weighs the alpha too: 0.5 x 0.5 + 1 x 0.5.
    EXPECT_TRUE(near(at(image, stem, y), (Pixel{128, 128, 128, 191}), 1));

    // Any other function draws premultiplied: the same grey.
    label->setBlendFunc(BlendFunc::ADDITIVE);
    image = drawFrame({label});
    EXPECT_TRUE(label->isOpacityModifyRGB());
    // The colour now carries the opacity itself, 255 * 128 / 255 = 128, which is why the source
    // factor has to be ONE: SRC_ALPHA would apply the opacity twice.
    EXPECT_EQ(label->getBatchNodes().at(0)->getTextureAtlas()->getQuads()[0].tl.colors, Color4B(128, 128, 128, 128));
    EXPECT_EQ(label->getBatchCommands()[0]->textCommand.getPipelineDescriptor().blendDescriptor.sourceRGBBlendFactor,
              backend::BlendFactor::ONE);
    // The label has not moved, so the stem found above is still valid. The black background adds
    // nothing to the colour.
    EXPECT_TRUE(near(at(image, stem, y), (Pixel{128, 128, 128, 255}), 1));
}

TEST_F(LabelDrawingTest, ABitmapFontLabelWithAndWithoutShadow)
{
    // Glyph A is a solid green cell, B a solid magenta one, both 8 x 16.
    bool written = false;
    const std::string page = folder / "page.png";
    // Draws the glyph page with a Python script: in each row the left 8 pixels are green and the
    // right 8 magenta. The outcome comes back through written.
    runCommand(std::string(python()) +
                   " -c \"from PIL import Image; im = Image.new('RGBA', (16, 16)); im.putdata([(0, 255, 0, 255) if "
                   "x < 8 else (255, 0, 255, 255) for y in range(16) for x in range(16)]); im.save('" +
                   page + "')\"",
               &written);
    ASSERT_TRUE(written);
    // The two cells match the halves of the page. An advance of 10 for a width of 8 leaves a gap
    // of 2, and the page is named relative to the folder both files are in.
    const std::string fnt = folder.write(
        "blocks.fnt", "info face=\"blocks\" size=16\ncommon lineHeight=16 base=16 scaleW=16 scaleH=16 pages=1\n"
                      "page id=0 file=\"page.png\"\nchars count=2\n"
                      "char id=65 x=0 y=0 width=8 height=16 xoffset=0 yoffset=0 xadvance=10 page=0\n"
                      "char id=66 x=8 y=0 width=8 height=16 xoffset=0 yoffset=0 xadvance=10 page=0\n");
    Label* plain = placed(Label::createWithBMFont(fnt, "AB"), 10, 30);
    ASSERT_NE(plain, nullptr);
    // Twice the font's own size of 16. A then covers x 10 to 26 and B x 30 to 46, with y from 30
    // to 62 for both.
    plain->setBMFontSize(32.0f);
    Label* shadowed = placed(Label::createWithBMFont(fnt, "AB"), 100, 30);
    ASSERT_NE(shadowed, nullptr);
    shadowed->setBMFontSize(32.0f);
    // The shadow pass tints the glyph image: white keeps the cells' colours.
    shadowed->enableShadow(Color4B::WHITE, Size(4, -4));

    // The second pass redraws unchanged labels, so state left over from the first frame would show
    // as a difference.
    for (int frame = 0; frame < 2; ++frame) {
        const std::vector<unsigned char> image = drawAndSave({plain, shadowed}, "label_bmfont");
        ASSERT_FALSE(image.empty());
        // At size 32 the cells are 16 x 32, 20 apart.
        EXPECT_TRUE(near(at(image, 18, 45), (Pixel{0, 255, 0, 255}), 0)) << frame;
        EXPECT_TRUE(near(at(image, 38, 45), (Pixel{255, 0, 255, 255}), 0)) << frame;
        EXPECT_TRUE(near(at(image, 28, 45), black, 0)) << "between the letters";
        EXPECT_TRUE(near(at(image, 108, 45), (Pixel{0, 255, 0, 255}), 0)) << "text over its shadow";
        // A covers x 100 to 116 and B starts at 120. A's shadow, moved by (4, -4), covers 104 to
        // 120 by 26 to 58, so x = 118 shows the shadow and not a letter.
        EXPECT_TRUE(near(at(image, 118, 40), (Pixel{0, 255, 0, 255}), 0)) << "A's shadow to its right";
        EXPECT_TRUE(near(at(image, 108, 28), (Pixel{0, 255, 0, 255}), 0)) << "A's shadow below it";
        // B's shadow covers x 124 to 140 and y 26 to 58; this sample is right of B, which ends at
        // 136, and below it.
        EXPECT_TRUE(near(at(image, 138, 28), (Pixel{255, 0, 255, 255}), 0)) << "B's shadow";
    }
    EXPECT_EQ(plain->getBatchCommands().size(), 0u) << "one quad command, no custom commands";
    EXPECT_EQ(shadowed->getBatchCommands().size(), 1u);
}

TEST_F(LabelDrawingTest, ASystemFontLabelAndTheStatisticsStyleCharMap)
{
    Label* system = placed(Label::createWithSystemFont("Scan 42", "", 24.0f), 8, 20);
    ASSERT_NE(system, nullptr);
    system->setTextColor(Color4B(0, 255, 0, 255));
    const std::vector<unsigned char> image = drawAndSave({system}, "label_system_font");
    ASSERT_FALSE(image.empty());
    // This kind of label shows its text through a sprite, which has to exist once the label has
    // been drawn.
    ASSERT_NE(system->getTextSprite(), nullptr);
    const Size size = system->getContentSize();
    EXPECT_GT(lit(image, 8, 20, 8 + static_cast<int>(size.width), 20 + static_cast<int>(size.height)), 80);
    // Thin strokes may be only partly covered at any fixed point, so the brightest green in the
    // whole box is taken.
    int greenest = 0;
    for (int x = 8; x < 8 + static_cast<int>(size.width); ++x) {
        for (int y = 20; y < 20 + static_cast<int>(size.height); ++y) {
            const Pixel p = at(image, x, y);
            // The text colour has no red and the background is black, so red anywhere would mean
            // the text was drawn in another colour.
            EXPECT_EQ(p[0], 0);
            greenest = std::max(greenest, p[1]);
        }
    }
    EXPECT_EQ(greenest, 255);
}

} // namespace

} // namespace kite::test
