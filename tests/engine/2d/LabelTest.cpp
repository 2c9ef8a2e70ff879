#include "FontTestSupport.h"

#include "2d/DrawNode.h"
#include "2d/FontAtlas.h"
#include "2d/Label.h"
#include "2d/Sprite.h"
#include "2d/SpriteBatchNode.h"
#include "base/EventDispatcher.h"
#include "base/StringUtils.h"
#include "platform/FileUtils.h"
#include "renderer/TextureAtlas.h"

#include <cmath>
#include <filesystem>
#include <string>

#include "../../support/TempFolder.h"

using namespace kite;

namespace {

// Labels on the GPU-less device. The character map has cells of 10 x 20
// pixels for the codes 32 to 127, so every letter is 10 wide and advances
// 10, and a line is 20 high: the layout's figures are exact.
class LabelTest : public test::FontTest {
protected:
    void TearDown() override
    {
        test::FontTest::TearDown();
        FileUtils::getInstance()->purgeCachedEntries();
    }

    std::string charMapImage()
    {
        const std::string path = folder / "cells.png";
        if (!std::filesystem::exists(path)) {
            std::vector<unsigned char> pixels(160 * 120 * 4, 255);
            auto* picture = new Image();
            picture->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 160, 120, 8, false);
            picture->saveToFile(path, false);
            picture->release();
        }
        return path;
    }
    Label* cells(const std::string& text)
    {
        Label* label = Label::createWithCharMap(charMapImage(), 10, 20, 32);
        EXPECT_NE(label, nullptr);
        label->setString(text);
        return label;
    }
    static std::vector<float> xs(Label* label)
    {
        label->updateContent();
        std::vector<float> out;
        for (const Label::LetterInfo& info : label->getLettersInfo()) {
            out.push_back(info.positionX);
        }
        return out;
    }
    static ssize_t quads(Label* label)
    {
        label->updateContent();
        ssize_t count = 0;
        for (SpriteBatchNode* page : label->getBatchNodes()) {
            count += page->getTextureAtlas()->getTotalQuads();
        }
        return count;
    }

    test::TempFolder folder;
    const std::string font = test::sansFont;
};

TEST_F(LabelTest, SystemFontLabelKeepsWhatItWasGiven)
{
    Label* label = Label::createWithSystemFont("Hi", "Menlo", 18.0f, Size(120.0f, 40.0f), TextHAlignment::CENTER,
                                               TextVAlignment::BOTTOM);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getLabelType(), Label::LabelType::STRING_TEXTURE);
    EXPECT_EQ(label->getString(), "Hi");
    EXPECT_EQ(label->getUTF32String(), U"Hi");
    EXPECT_EQ(label->getSystemFontName(), "Menlo");
    EXPECT_FLOAT_EQ(label->getSystemFontSize(), 18.0f);
    EXPECT_FLOAT_EQ(label->getRequestedFontSize(), 18.0f);
    EXPECT_EQ(label->getDimensions(), Size(120.0f, 40.0f));
    EXPECT_FLOAT_EQ(label->getMaxLineWidth(), 120.0f);
    EXPECT_EQ(label->getHorizontalAlignment(), TextHAlignment::CENTER);
    EXPECT_EQ(label->getVerticalAlignment(), TextVAlignment::BOTTOM);
    EXPECT_TRUE(label->isContentDirty());
    EXPECT_TRUE(label->isSystemFontDirty());
    EXPECT_EQ(label->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(label->getColor(), Color3B::WHITE);
    EXPECT_EQ(label->getTextColor(), Color4B::WHITE);

    label->setTag(3);
    EXPECT_EQ(label->getDescription(), "<Label | Tag = 3, Label = >Hi");

    // An empty name asks for the default font and still gives a label.
    Label* plain = Label::createWithSystemFont("x", "", 12.0f);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getSystemFontName(), "");
}

TEST_F(LabelTest, SystemFontLabelRendersThroughTheTextToBitmapService)
{
    Label* label = Label::createWithSystemFont("Scan", "", 20.0f);
    ASSERT_NE(label, nullptr);
    label->setTextColor(Color4B(255, 0, 0, 255));
    const Size size = label->getContentSize();
    ASSERT_NE(label->getTextSprite(), nullptr);
    Texture2D* texture = label->getTextSprite()->getTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_GT(size.width, 20.0f);
    EXPECT_GT(size.height, 15.0f);
    EXPECT_EQ(size, label->getTextSprite()->getContentSize());
    EXPECT_FALSE(label->isContentDirty());
    EXPECT_FALSE(label->isSystemFontDirty());
    EXPECT_EQ(label->getLetter(0), nullptr);
    EXPECT_FLOAT_EQ(label->getLineHeight(), 0.0f);

    // Somewhere in the bitmap the text is drawn in its colour.
    const auto& pixels = test::pagePixels(texture);
    bool red = false;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        red = red || (pixels[i] > 200 && pixels[i + 1] < 40 && pixels[i + 3] > 200);
    }
    EXPECT_TRUE(red);

    // A shadow of the text's own colour shares the text's texture.
    label->enableShadow(Color4B(255, 0, 0, 255), Size(2, -2));
    ASSERT_NE(label->getShadowSprite(), nullptr);
    EXPECT_EQ(label->getShadowSprite()->getTexture(), texture);
    EXPECT_EQ(label->getShadowSprite()->getPosition(), Vec2(2, -2));
    label->enableShadow(Color4B::BLACK, Size(1, -1));
    ASSERT_NE(label->getShadowSprite(), nullptr);
    EXPECT_NE(label->getShadowSprite()->getTexture(), texture);
}

TEST_F(LabelTest, SystemFontLineCount)
{
    Label* label = Label::create();
    for (const auto& [text, lines] : {std::pair{"a\nb", 2}, {"a\n", 1}, {"", 0}, {"a\n\nb", 3}}) {
        label->setString(text);
        EXPECT_EQ(label->getStringNumLines(), lines) << text;
    }
}

TEST_F(LabelTest, TrueTypeLabelNeedsAFontThatLoads)
{
    const std::string fake = folder.write("fonts/fake.ttf", "TTF bytes");
    const std::string empty = folder.write("fonts/empty.ttf", "");
    std::filesystem::create_directories(folder / "fonts/folder.ttf");
    for (const std::string& path :
         {folder / "fonts/missing.ttf", fake, empty, folder / "fonts/folder.ttf", std::string()})
        EXPECT_EQ(Label::createWithTTF("text", path, 14.0f), nullptr) << path;

    Label* label = Label::createWithTTF("Scan", font, 14.0f, Size(200.0f, 0.0f), TextHAlignment::RIGHT);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getLabelType(), Label::LabelType::TTF);
    EXPECT_EQ(label->getTTFConfig().fontFilePath, font);
    EXPECT_FLOAT_EQ(label->getTTFConfig().fontSize, 14.0f);
    EXPECT_EQ(label->getTTFConfig().glyphs, GlyphCollection::DYNAMIC);
    EXPECT_FLOAT_EQ(label->getRequestedFontSize(), 14.0f);
    EXPECT_EQ(label->getString(), "Scan");
    EXPECT_EQ(label->getDimensions(), Size(200.0f, 0.0f));
    EXPECT_EQ(label->getHorizontalAlignment(), TextHAlignment::RIGHT);
    EXPECT_EQ(label->getVerticalAlignment(), TextVAlignment::TOP);
    ASSERT_NE(label->getFontAtlas(), nullptr);
    EXPECT_GT(label->getLineHeight(), 14.0f);

    // Laid out, it is as wide as the box and one line high, and every
    // letter has its quad on the first page.
    EXPECT_EQ(label->getContentSize().width, 200.0f);
    EXPECT_FLOAT_EQ(label->getContentSize().height, label->getLineHeight());
    EXPECT_EQ(quads(label), 4);
    EXPECT_EQ(label->getStringNumLines(), 1);

    TTFConfig config;
    config.fontFilePath = font;
    config.fontSize = 16.0f;
    Label* configured = Label::createWithTTF(config, "one two three", TextHAlignment::LEFT, 60);
    ASSERT_NE(configured, nullptr);
    EXPECT_FLOAT_EQ(configured->getMaxLineWidth(), 60.0f);
    EXPECT_EQ(configured->getStringNumLines(), 3);

    // A system-font property turns it into a system-font label.
    label->setSystemFontSize(20.0f);
    EXPECT_EQ(label->getLabelType(), Label::LabelType::STRING_TEXTURE);
    label->updateContent();
    EXPECT_EQ(label->getFontAtlas(), nullptr);
    EXPECT_NE(label->getTextSprite(), nullptr);
}

TEST_F(LabelTest, IdenticalOutlinedLabelsLayOutAlikeWhetherOrNotTheirAtlasIsPrepared)
{
    TTFConfig outlined;
    outlined.fontFilePath = font;
    outlined.fontSize = 20.0f;
    outlined.outlineSize = 2;
    Label* first = Label::createWithTTF(outlined, "Scan");
    ASSERT_NE(first, nullptr);
    first->updateContent();
    Label* second = Label::createWithTTF(outlined, "Scan");
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->getFontAtlas(), first->getFontAtlas()) << "one cached atlas";
    second->updateContent();
    const auto* face = static_cast<const FontFreeType*>(first->getFontAtlas()->getFont());
    EXPECT_FLOAT_EQ(first->getLineHeight(), static_cast<float>(face->getFontMaxHeight()) + 4);
    EXPECT_FLOAT_EQ(second->getLineHeight(), first->getLineHeight());
    EXPECT_EQ(second->getContentSize(), first->getContentSize());
}

// A view makes dozens of labels of one font: a font that does not load, or
// is not there, is said in one line naming it, not once for every label.
TEST_F(LabelTest, AFontThatFailsIsSaidOnceForAllItsLabels)
{
    const std::string damaged = folder.write("fonts/damaged.ttf", std::string(4096, '\x5a'));
    const std::string missing = folder / "fonts/gone.ttf";
    testing::internal::CaptureStderr();
    for (int i = 0; i < 43; ++i) {
        EXPECT_EQ(Label::createWithTTF("-40 dBm", damaged, 14.0f), nullptr);
        EXPECT_EQ(Label::createWithTTF("2412", missing, 14.0f), nullptr);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    const auto lines = [&said](const std::string& part) {
        size_t count = 0;
        for (size_t at = said.find(part); at != std::string::npos; at = said.find(part, at + 1))
            ++count;
        return count;
    };
    EXPECT_EQ(lines(damaged), 1u) << said;
    EXPECT_EQ(lines(missing), 1u) << said;
    EXPECT_EQ(lines("\n"), 2u) << said;
}

TEST_F(LabelTest, AFontThatFailsResetsTheLabel)
{
    Label* label =
        Label::createWithTTF("kept?", font, 30.0f, Size(50.0f, 60.0f), TextHAlignment::CENTER, TextVAlignment::CENTER);
    ASSERT_NE(label, nullptr);
    label->setTextColor(Color4B(1, 2, 3, 4));
    label->setColor(Color3B(9, 9, 9));
    label->enableUnderline();

    TTFConfig broken;
    broken.fontFilePath = folder / "gone.ttf";
    broken.fontSize = 22.0f;
    EXPECT_FALSE(label->setTTFConfig(broken));
    EXPECT_EQ(label->getLabelType(), Label::LabelType::STRING_TEXTURE);
    EXPECT_EQ(label->getString(), "");
    EXPECT_EQ(label->getUTF32String(), U"");
    EXPECT_EQ(label->getTTFConfig(), TTFConfig());
    EXPECT_EQ(label->getSystemFontName(), "Helvetica");
    EXPECT_FLOAT_EQ(label->getSystemFontSize(), 12.0f);
    EXPECT_EQ(label->getDimensions(), Size::ZERO);
    EXPECT_EQ(label->getHorizontalAlignment(), TextHAlignment::LEFT);
    EXPECT_EQ(label->getVerticalAlignment(), TextVAlignment::TOP);
    EXPECT_EQ(label->getTextColor(), Color4B::WHITE);
    EXPECT_EQ(label->getColor(), Color3B::WHITE);
    EXPECT_EQ(label->getFontAtlas(), nullptr);
    EXPECT_EQ(label->getLineNode(), nullptr);
    EXPECT_EQ(label->getChildrenCount(), 0);
    EXPECT_FALSE(label->isContentDirty());

    EXPECT_EQ(Label::createWithBMFont(folder / "none.fnt", "x"), nullptr);
    EXPECT_EQ(Label::createWithCharMap(folder / "none.png", 10, 20, 32), nullptr);
    EXPECT_EQ(Label::createWithCharMap(static_cast<Texture2D*>(nullptr), 10, 20, 32), nullptr);
}

TEST_F(LabelTest, ChangesMarkTheContentDirtyOnlyWhenSomethingChanged)
{
    struct Case {
        const char* name;
        void (*change)(Label*);
        bool dirty;
    };
    const Case cases[] = {
        {"same text", [](Label* l) { l->setString(""); }, false},
        {"new text", [](Label* l) { l->setString("a"); }, true},
        {"same box", [](Label* l) { l->setDimensions(0.0f, 0.0f); }, false},
        {"new box", [](Label* l) { l->setDimensions(0.0f, 10.0f); }, true},
        {"same alignment", [](Label* l) { l->setAlignment(TextHAlignment::LEFT, TextVAlignment::TOP); }, false},
        {"new alignment", [](Label* l) { l->setAlignment(TextHAlignment::LEFT, TextVAlignment::CENTER); }, true},
        {"line width", [](Label* l) { l->setMaxLineWidth(80.0f); }, true},
        {"same colour", [](Label* l) { l->setTextColor(Color4B::WHITE); }, false},
        {"new colour", [](Label* l) { l->setTextColor(Color4B::RED); }, true},
        {"line spacing", [](Label* l) { l->setLineSpacing(3.0f); }, true},
        {"line height", [](Label* l) { l->setLineHeight(3.0f); }, true},
        {"kerning of a system font", [](Label* l) { l->setAdditionalKerning(3.0f); }, false},
        {"break without space", [](Label* l) { l->setLineBreakWithoutSpace(true); }, true},
    };
    for (const Case& c : cases) {
        Label* label = Label::create();
        ASSERT_NE(label, nullptr);
        ASSERT_FALSE(label->isContentDirty());
        c.change(label);
        EXPECT_EQ(label->isContentDirty(), c.dirty) << c.name;
    }
}

TEST_F(LabelTest, TextThatIsNotUTF8StillReplacesTheOldText)
{
    Label* label = Label::create();
    label->setString("Å1");
    EXPECT_EQ(label->getUTF32String(), U"Å1");
    // An SSID is any 32 bytes: each bad sequence shows as one U+FFFD.
    const std::string ssid = "Net\xFF\xC3"
                             "A\xE2\x82";
    label->setString(ssid);
    EXPECT_EQ(label->getString(), ssid);
    EXPECT_EQ(label->getUTF32String(), U"Net\uFFFD\uFFFDA\uFFFD");
    // The strict conversions keep refusing it.
    std::u32string strict = U"kept";
    EXPECT_FALSE(StringUtils::UTF8ToUTF32(ssid, strict));
    EXPECT_EQ(strict, U"kept");

    label->setTextColor(Color4B(255, 0, 51, 128));
    EXPECT_FLOAT_EQ(label->getTextColorF().r, 1.0f);
    EXPECT_FLOAT_EQ(label->getTextColorF().g, 0.0f);
    EXPECT_FLOAT_EQ(label->getTextColorF().b, 0.2f);
    EXPECT_FLOAT_EQ(label->getTextColorF().a, 128 / 255.0f);

    // A box width is also the wrap width, and a free width stays out of it.
    label->setDimensions(90.0f, 0.0f);
    label->setMaxLineWidth(40.0f);
    EXPECT_FLOAT_EQ(label->getMaxLineWidth(), 90.0f);
    label->setDimensions(0.0f, 0.0f);
    label->setMaxLineWidth(40.0f);
    EXPECT_FLOAT_EQ(label->getMaxLineWidth(), 40.0f);

    // On an atlas label the replacement character has no cell: a
    // placeholder, and the letters after it keep their places.
    Label* atlas = cells("a\xFF"
                         "b");
    EXPECT_EQ(xs(atlas), (std::vector<float>{0, 0, 10}));
    EXPECT_FALSE(atlas->getLettersInfo()[1].valid);
}

TEST_F(LabelTest, WrapsByWordAndByCharacter)
{
    // The second word would end at 120: it starts the second line, and the
    // first line's width leaves out the space before it.
    Label* words = cells("abcd efghijk");
    words->setDimensions(100.0f, 0.0f);
    ASSERT_EQ(words->getStringNumLines(), 2);
    EXPECT_EQ(words->getLinesWidth(), (std::vector<float>{40, 70}));
    const Label::LetterInfo& e = words->getLettersInfo()[5];
    EXPECT_EQ(e.lineIndex, 1);
    EXPECT_FLOAT_EQ(e.positionX, 0.0f);
    EXPECT_FLOAT_EQ(e.positionY, -20.0f);
    EXPECT_EQ(words->getContentSize(), Size(100.0f, 40.0f));

    // A word longer than the line is cut into pieces that fit.
    Label* cut = cells("abcdefgh");
    cut->setMaxLineWidth(35.0f);
    ASSERT_EQ(cut->getStringNumLines(), 3);
    EXPECT_EQ(cut->getLinesWidth(), (std::vector<float>{30, 30, 20}));
    EXPECT_EQ(cut->getContentSize(), Size(30.0f, 60.0f));

    // By characters the break comes before the first letter that does not
    // fit; spaces never break.
    Label* chars = cells("ab cd");
    chars->setMaxLineWidth(35.0f);
    chars->setLineBreakWithoutSpace(true);
    ASSERT_EQ(chars->getStringNumLines(), 2);
    EXPECT_EQ(chars->getLinesWidth(), (std::vector<float>{20, 20}));
    EXPECT_EQ(chars->getLettersInfo()[3].lineIndex, 1);

    // Without wrapping everything stays on one line.
    chars->enableWrap(false);
    EXPECT_EQ(chars->getStringNumLines(), 1);
}

TEST_F(LabelTest, SpecialCharactersAndSpaces)
{
    // A newline first gives an empty line and moves the letters down.
    Label* newline = cells("\nab");
    EXPECT_EQ(newline->getStringNumLines(), 2);
    EXPECT_EQ(newline->getLinesWidth(), (std::vector<float>{0, 20}));
    EXPECT_FLOAT_EQ(newline->getLettersInfo()[1].positionY, -20.0f);

    // The letter after a backspace does not move the pen on.
    EXPECT_EQ(xs(cells("a\bbc")), (std::vector<float>{0, 0, 10, 10}));
    // A carriage return takes no space and no quad.
    Label* cr = cells("a\rb");
    EXPECT_EQ(xs(cr), (std::vector<float>{0, 0, 10}));
    EXPECT_FALSE(cr->getLettersInfo()[1].valid);
    EXPECT_EQ(quads(cr), 2);

    // A single line keeps its trailing spaces; the last of several does not.
    Label* spaces = cells("   ");
    EXPECT_EQ(spaces->getContentSize().width, 30.0f);
    Label* trailing = cells("ab\ncd  ");
    trailing->updateContent();
    EXPECT_EQ(trailing->getLinesWidth(), (std::vector<float>{20, 20}));

    // Line spacing goes between the lines only; a no-break space measures
    // as a space and joins words.
    Label* spaced = cells("a\nb");
    spaced->setLineSpacing(5.0f);
    spaced->updateContent();
    EXPECT_FLOAT_EQ(spaced->getTextDesiredHeight(), 45.0f);
    EXPECT_FLOAT_EQ(spaced->getLettersInfo()[2].positionY, -25.0f);
    Label* joined = cells("ab\u00A0cd ef");
    joined->setMaxLineWidth(55.0f);
    ASSERT_EQ(joined->getStringNumLines(), 2);
    EXPECT_EQ(joined->getLinesWidth(), (std::vector<float>{50, 20}));
}

TEST_F(LabelTest, AlignmentOffsets)
{
    struct Case {
        TextHAlignment h;
        TextVAlignment v;
        float offsetX;
        float offsetY;
    };
    // A line of 40 and a text of 30 high in a box of 100 x 100.
    for (const Case& c : {Case{TextHAlignment::LEFT, TextVAlignment::TOP, 0, 100},
                          Case{TextHAlignment::CENTER, TextVAlignment::CENTER, 30, 65},
                          Case{TextHAlignment::RIGHT, TextVAlignment::BOTTOM, 60, 30}}) {
        Label* label = cells("abcd");
        label->setDimensions(100.0f, 100.0f);
        label->setLineHeight(30.0f);
        label->setAlignment(c.h, c.v);
        label->updateContent();
        ASSERT_EQ(label->getLinesOffsetX().size(), 1u);
        EXPECT_FLOAT_EQ(label->getLinesOffsetX()[0], c.offsetX) << static_cast<int>(c.h);
        EXPECT_FLOAT_EQ(label->getLetterOffsetY(), c.offsetY) << static_cast<int>(c.v);
        EXPECT_FLOAT_EQ(label->getTextDesiredHeight(), 30.0f);
        // The quads follow: the first letter's left edge is the offset.
        const V3F_C4B_T2F_Quad& quad = label->getBatchNodes().at(0)->getTextureAtlas()->getQuads()[0];
        EXPECT_FLOAT_EQ(quad.tl.vertices.x, c.offsetX);
        EXPECT_FLOAT_EQ(quad.tl.vertices.y, c.offsetY);
    }
}

TEST_F(LabelTest, OverflowModes)
{
    // Clamp: letters whose centres fall outside the box get no quad.
    Label* clamp = cells("abcdef");
    clamp->setDimensions(35.0f, 0.0f);
    clamp->enableWrap(false);
    clamp->setOverflow(Label::Overflow::CLAMP);
    EXPECT_EQ(quads(clamp), 4);
    // With wrapping on, the lines fit and nothing is clamped.
    clamp->enableWrap(true);
    EXPECT_EQ(quads(clamp), 6);

    // Resize height: the box height follows the text.
    Label* grow = cells("abcdef");
    grow->setOverflow(Label::Overflow::RESIZE_HEIGHT);
    grow->setDimensions(25.0f, 50.0f);
    EXPECT_EQ(grow->getDimensions(), Size(25.0f, 0.0f));
    EXPECT_EQ(grow->getContentSize(), Size(25.0f, 60.0f));
    EXPECT_TRUE(grow->isWrapEnabled());

    // A character map cannot shrink.
    Label* fixed = cells("ab");
    fixed->setOverflow(Label::Overflow::SHRINK);
    EXPECT_EQ(fixed->getOverflow(), Label::Overflow::NONE);

    // An empty atlas label measures nothing.
    EXPECT_EQ(cells("")->getContentSize(), Size::ZERO);
}

TEST_F(LabelTest, ShrinkFindsTheLargestSizeThatFits)
{
    Label* label = Label::createWithTTF("Noise\nfloor", font, 30.0f);
    ASSERT_NE(label, nullptr);
    const float fullHeight = label->getContentSize().height;
    label->setOverflow(Label::Overflow::SHRINK);
    label->setDimensions(200.0f, fullHeight * 0.6f);
    label->updateContent();
    const float size = label->getRenderingFontSize();
    EXPECT_LT(size, 30.0f);
    EXPECT_EQ(size, std::floor(size));
    EXPECT_LE(label->getTextDesiredHeight(), fullHeight * 0.6f);
    EXPECT_FLOAT_EQ(label->getRequestedFontSize(), 30.0f);

    // One point larger would not have fitted.
    Label* larger = Label::createWithTTF("Noise\nfloor", font, size + 1.0f);
    ASSERT_NE(larger, nullptr);
    EXPECT_GT(larger->getContentSize().height, fullHeight * 0.6f);

    // Widening the box brings the requested size back.
    label->setDimensions(200.0f, fullHeight * 2.0f);
    EXPECT_FLOAT_EQ(label->getRenderingFontSize(), 30.0f);
}

TEST_F(LabelTest, ShrinkAlsoFitsALineThatIsTooWide)
{
    Label* label = Label::createWithTTF("Noise floor", font, 30.0f);
    ASSERT_NE(label, nullptr);
    const float fullWidth = label->getContentSize().width;
    label->enableWrap(false);
    label->setOverflow(Label::Overflow::SHRINK);
    label->setDimensions(fullWidth * 0.5f, 100.0f);
    label->updateContent();
    EXPECT_LT(label->getRenderingFontSize(), 16.0f);
    EXPECT_GT(label->getRenderingFontSize(), 10.0f);
    EXPECT_FLOAT_EQ(label->getRequestedFontSize(), 30.0f);
    ASSERT_EQ(label->getLinesWidth().size(), 1u);
    EXPECT_LE(label->getLinesWidth()[0], fullWidth * 0.5f);
    EXPECT_EQ(quads(label), 10) << "every letter but the space";
}

TEST_F(LabelTest, LettersStayInStepWithTheLayout)
{
    Label* label = cells("abcde");
    Sprite* c = label->getLetter(2);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(label->getLetter(2), c);
    EXPECT_EQ(label->getLetter(5), nullptr);
    EXPECT_EQ(label->getLetter(-1), nullptr);
    EXPECT_EQ(c->getParent(), label);
    // Its centre: x 20 + 5, y 20 - 10 from the bottom.
    EXPECT_EQ(c->getPosition(), Vec2(25.0f, 10.0f));

    // Hidden, the letter's quad goes transparent; the node keeps its own
    // visibility.
    c->setVisible(false);
    EXPECT_FALSE(c->isVisible());
    const V3F_C4B_T2F_Quad& quad = label->getBatchNodes().at(0)->getTextureAtlas()->getQuads()[2];
    EXPECT_EQ(quad.tl.colors.a, 0);
    EXPECT_EQ(quad.br.colors.a, 0);
    EXPECT_EQ(label->getBatchNodes().at(0)->getTextureAtlas()->getQuads()[1].tl.colors.a, 255);

    // Moving it moves its quad once the label draws.
    c->setPosition(Vec2(125.0f, 10.0f));
    c->updateTransform();
    EXPECT_FLOAT_EQ(label->getBatchNodes().at(0)->getTextureAtlas()->getQuads()[2].bl.vertices.x, 120.0f);

    // A shorter text drops the letters past its end.
    Sprite* e = label->getLetter(4);
    ASSERT_NE(e, nullptr);
    e->retain();
    label->setString("ab");
    label->updateContent();
    EXPECT_EQ(e->getParent(), nullptr);
    EXPECT_EQ(label->getChildrenCount(), 0);
    EXPECT_EQ(label->getLetter(4), nullptr);
    e->release();

    // Asking again for the same letter after removal gives a new sprite.
    Sprite* a = label->getLetter(0);
    ASSERT_NE(a, nullptr);
    a->retain();
    label->removeChild(a, true);
    Sprite* again = label->getLetter(0);
    EXPECT_NE(again, nullptr);
    EXPECT_NE(again, a);
    a->release();
}

TEST_F(LabelTest, BoldAndTheOtherSwitches)
{
    Label* label = Label::createWithTTF("Bold", font, 20.0f);
    ASSERT_NE(label, nullptr);
    label->enableBold();
    label->enableBold();
    EXPECT_FLOAT_EQ(label->getAdditionalKerning(), 1.0f);
    EXPECT_TRUE(label->isShadowEnabled());
    EXPECT_EQ(label->getShadowOffset(), Size(0.9f, 0.0f));
    label->disableEffect(LabelEffect::BOLD);
    EXPECT_FLOAT_EQ(label->getAdditionalKerning(), 0.0f);
    EXPECT_FALSE(label->isShadowEnabled());
    EXPECT_FALSE(label->isBoldEnabled());

    Label* system = Label::createWithSystemFont("Bold", "", 20.0f);
    system->enableBold();
    EXPECT_FLOAT_EQ(system->getAdditionalKerning(), 0.0f);
    system->disableEffect(LabelEffect::BOLD);
    EXPECT_FLOAT_EQ(system->getAdditionalKerning(), 0.0f);

    // Glow is for TrueType labels only.
    system->enableGlow(Color4B::RED);
    EXPECT_EQ(system->getLabelEffectType(), LabelEffect::NORMAL);
    Label* map = cells("ab");
    map->enableGlow(Color4B::RED);
    EXPECT_EQ(map->getLabelEffectType(), LabelEffect::NORMAL);
    label->enableGlow(Color4B::RED);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::GLOW);
    EXPECT_TRUE(label->getTTFConfig().distanceFieldEnabled);

    // Everything on, then everything off.
    label->enableOutline(Color4B::BLUE, 2);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::OUTLINE);
    EXPECT_EQ(label->getTTFConfig().outlineSize, 2);
    EXPECT_FALSE(label->getTTFConfig().distanceFieldEnabled);
    label->enableShadow();
    label->enableItalics();
    label->enableBold();
    label->enableUnderline();
    label->enableStrikethrough();
    EXPECT_NE(label->getLineNode(), nullptr);
    EXPECT_FLOAT_EQ(label->getRotationSkewX(), 12.0f);
    label->disableEffect();
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::NORMAL);
    EXPECT_FALSE(label->isShadowEnabled());
    EXPECT_EQ(label->getLineNode(), nullptr);
    EXPECT_EQ(label->getChildrenCount(), 0);
    EXPECT_FLOAT_EQ(label->getRotationSkewX(), 0.0f);
    EXPECT_FALSE(label->isBoldEnabled());
    EXPECT_FALSE(label->isStrikethroughEnabled());
    EXPECT_FLOAT_EQ(label->getAdditionalKerning(), 0.0f);
    EXPECT_EQ(label->getTTFConfig().outlineSize, 0);

    // The configuration's style flags switch the effects on.
    TTFConfig styled;
    styled.fontFilePath = font;
    styled.italics = true;
    styled.underline = true;
    Label* fromConfig = Label::createWithTTF(styled, "x");
    ASSERT_NE(fromConfig, nullptr);
    EXPECT_FLOAT_EQ(fromConfig->getRotationSkewX(), 12.0f);
    EXPECT_TRUE(fromConfig->isUnderlineEnabled());
}

// The line is drawn in the colour the glyphs come out in: a TrueType
// label's text colour tinted by its node colour, also when the text colour
// changes after the line was asked for; a bitmap font's node colour.
TEST_F(LabelTest, TheUnderlineTakesTheColourOfTheGlyphs)
{
    const auto lineColours = [](Label* label) {
        label->updateContent();
        const DrawNode::Primitives& lines = label->getLineNode()->getLines();
        std::vector<Color4B> colours;
        for (int i = 0; i < lines.count; ++i)
            colours.push_back(lines.vertices[static_cast<size_t>(i)].colors);
        return colours;
    };
    Label* ttf = Label::createWithTTF("Report", font, 24.0f);
    ASSERT_NE(ttf, nullptr);
    ttf->setTextColor(Color4B::BLACK);
    ttf->enableUnderline();
    for (const Color4B& colour : lineColours(ttf))
        EXPECT_EQ(colour, Color4B(0, 0, 0, 255));
    ttf->setTextColor(Color4B(255, 0, 255, 255));
    ttf->setColor(Color3B(255, 255, 0));
    for (const Color4B& colour : lineColours(ttf))
        EXPECT_EQ(colour, Color4B(255, 0, 0, 255));

    Label* map = cells("ab");
    map->setTextColor(Color4B::BLACK);
    map->setColor(Color3B(0, 0, 255));
    map->enableUnderline();
    for (const Color4B& colour : lineColours(map))
        EXPECT_EQ(colour, Color4B(0, 0, 255, 255));
}

TEST_F(LabelTest, StrikethroughDrawsOneLineAtTheMiddleOfEachLine)
{
    Label* label = cells("ab\ncd\nef");
    label->enableStrikethrough();
    label->updateContent();
    const DrawNode::Primitives& lines = label->getLineNode()->getLines();
    ASSERT_EQ(lines.count, 6);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(lines.vertices[static_cast<size_t>(2 * i)].vertices.y, 50.0f - 20.0f * static_cast<float>(i));
        EXPECT_FLOAT_EQ(lines.vertices[static_cast<size_t>(2 * i + 1)].vertices.x, 20.0f);
    }
}

TEST_F(LabelTest, BitmapFontLabel)
{
    // One page of 64 x 64 with "A" and "B" 8 pixels wide, at size 16.
    std::vector<unsigned char> pixels(64 * 64 * 4, 255);
    auto* picture = new Image();
    picture->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 64, 64, 8, false);
    picture->saveToFile(folder / "page.png", false);
    picture->release();
    const std::string fnt = folder.write(
        "small.fnt", "info face=\"small\" size=16\ncommon lineHeight=20 base=16 scaleW=64 scaleH=64 pages=1\n"
                     "page id=0 file=\"page.png\"\nchars count=2\n"
                     "char id=65 x=0 y=0 width=8 height=16 xoffset=0 yoffset=0 xadvance=10 page=0\n"
                     "char id=66 x=8 y=0 width=8 height=16 xoffset=0 yoffset=0 xadvance=10 page=0\n");
    Label* label = Label::createWithBMFont(fnt, "ABAB");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getLabelType(), Label::LabelType::BMFONT);
    EXPECT_FLOAT_EQ(label->getBMFontSize(), 16.0f);
    EXPECT_EQ(label->getContentSize(), Size(40.0f, 20.0f));
    EXPECT_EQ(quads(label), 4);

    // At twice the size everything doubles.
    label->setBMFontSize(32.0f);
    EXPECT_FLOAT_EQ(label->getRenderingFontSize(), 32.0f);
    EXPECT_EQ(label->getContentSize(), Size(80.0f, 40.0f));
    EXPECT_FLOAT_EQ(label->getLineHeight(), 40.0f);
}

TEST_F(LabelTest, AtlasEvents)
{
    Label* label = Label::createWithTTF("Peak", font, 18.0f);
    ASSERT_NE(label, nullptr);
    Sprite* letter = label->getLetter(1);
    ASSERT_NE(letter, nullptr);
    FontAtlas* atlas = label->getFontAtlas();
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    const bool wasEnabled = dispatcher->isEnabled();
    dispatcher->setEnabled(true);

    // An event about another atlas leaves the label alone.
    Label* other = Label::createWithTTF("x", font, 11.0f);
    ASSERT_NE(other, nullptr);
    dispatcher->dispatchCustomEvent(FontAtlas::CMD_PURGE_FONTATLAS, other->getFontAtlas());
    EXPECT_EQ(label->getFontAtlas(), atlas);
    EXPECT_NE(letter->getTexture(), nullptr);
    EXPECT_FALSE(label->getBatchNodes().empty());

    // A real purge: the label takes a fresh atlas and its letter comes back
    // with a texture and a rectangle.
    atlas->retain();
    FontAtlasCache::purgeCachedData();
    EXPECT_NE(label->getFontAtlas(), nullptr);
    EXPECT_NE(label->getFontAtlas(), atlas);
    EXPECT_EQ(label->getLetter(1), letter);
    EXPECT_NE(letter->getTexture(), nullptr);
    EXPECT_GT(letter->getTextureRect().size.width, 0.0f);
    EXPECT_EQ(quads(label), 4);
    atlas->release();
    dispatcher->setEnabled(wasEnabled);
}

} // namespace
