#include "FontTestSupport.h"

#include "../../support/TempFolder.h"

#include "2d/FontAtlas.h"
#include "2d/FontFreeType.h"
#include "base/StringUtils.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

using namespace kite;
using kite::test::sansFont;

namespace {

using FontFreeTypeTest = test::FontTest;

const std::string monoFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

std::unique_ptr<int[]> kerningOf(const Font& font, const std::u32string& text, int& count)
{
    return std::unique_ptr<int[]>(font.getHorizontalKerningForTextUTF32(text, count));
}

TEST_F(FontFreeTypeTest, MissingOrUnusableFilesGiveNoFont)
{
    EXPECT_EQ(FontFreeType::create("/nonexistent/font.ttf", 12, GlyphCollection::DYNAMIC, nullptr), nullptr);
    EXPECT_EQ(
        FontFreeType::create(std::string(KITE_SOURCE_DIR) + "/CMakeLists.txt", 12, GlyphCollection::DYNAMIC, nullptr),
        nullptr);
}

// A font file cut short still opens as a face, but the glyphs past the cut
// draw nothing: the check a launch makes opens it as a label would and
// finds it damaged wherever the cut falls, and passes the whole file.
TEST_F(FontFreeTypeTest, AFontCutShortIsNotTakenForOne)
{
    const test::TempFolder folder;
    std::ifstream in(sansFont, std::ios::binary);
    const std::string whole{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(whole.size(), 100'000u);
    EXPECT_TRUE(FontFreeType::canOpen(folder.write("whole.ttf", whole)));
    for (const double kept : {0.999, 0.7, 0.3, 0.05, 0.001}) {
        const auto size = static_cast<size_t>(static_cast<double>(whole.size()) * kept);
        EXPECT_FALSE(FontFreeType::canOpen(folder.write("cut.ttf", whole.substr(0, size)))) << size << " bytes kept";
    }
    EXPECT_FALSE(FontFreeType::canOpen(folder.write("text.ttf", "not a font")));
}

// A font whose tables are all there, but whose glyph outlines are blank,
// opens as a face and lays out text that draws nothing: the check finds it
// unusable by the glyphs it draws.
TEST_F(FontFreeTypeTest, AFontOfBlankGlyphsIsNotTakenForOne)
{
    const test::TempFolder folder;
    std::ifstream in(sansFont, std::ios::binary);
    std::string font{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto bigEndian = [&font](size_t at, int count) {
        size_t value = 0;
        for (int i = 0; i < count; ++i) {
            value = value << 8 | static_cast<unsigned char>(font.at(at + static_cast<size_t>(i)));
        }
        return value;
    };
    // The table directory: 12 bytes, then 16 a table (tag, checksum,
    // offset, length).
    bool blanked = false;
    for (size_t table = 0; table < bigEndian(4, 2); ++table) {
        const size_t record = 12 + 16 * table;
        if (font.compare(record, 4, "glyf") == 0) {
            font.replace(bigEndian(record + 8, 4), bigEndian(record + 12, 4), bigEndian(record + 12, 4), '\0');
            blanked = true;
        }
    }
    ASSERT_TRUE(blanked) << sansFont << " has glyph outlines";
    EXPECT_FALSE(FontFreeType::canOpen(folder.write("blank.ttf", font)));
}

TEST_F(FontFreeTypeTest, OpensAFaceAtItsSizeAndAnswersItsMetrics)
{
    FontFreeType* font = FontFreeType::create(sansFont, 20, GlyphCollection::DYNAMIC, nullptr);
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->getFontFamily(), "DejaVu Sans");
    EXPECT_EQ(font->getFontName(), sansFont);
    // DejaVu Sans: ascender 1901, descender -483 of 2048 units.
    EXPECT_NEAR(font->getFontAscender(), 1901 * 20 / 2048, 1);
    EXPECT_NEAR(font->getFontMaxHeight(), (1901 + 483) * 20 / 2048, 1);
    EXPECT_EQ(font->getEncoding(), static_cast<uint32_t>(0x756e6963)); // 'unic'

    long w = 0;
    long h = 0;
    Rect rect;
    int advance = 0;
    ASSERT_NE(font->getGlyphBitmap('H', w, h, rect, advance), nullptr);
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    EXPECT_LT(rect.origin.y, 0.0f);
    EXPECT_GT(advance, 0);
    // A space has an advance and no bitmap area.
    font->getGlyphBitmap(' ', w, h, rect, advance);
    EXPECT_EQ(w * h, 0);
    EXPECT_GT(advance, 0);
}

TEST_F(FontFreeTypeTest, TwoFontsShareTheFileBytes)
{
    FontFreeType* first = FontFreeType::create(sansFont, 12, GlyphCollection::DYNAMIC, nullptr);
    FontFreeType* second = FontFreeType::create(sansFont, 30, GlyphCollection::DYNAMIC, nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    second->retain();
    pool.clear();
    // The second face still reads the shared bytes after the first font went.
    long w = 0;
    long h = 0;
    Rect rect;
    int advance = 0;
    EXPECT_NE(second->getGlyphBitmap(U'g', w, h, rect, advance), nullptr);
    second->release();
    FontFreeType* again = FontFreeType::create(sansFont, 12, GlyphCollection::DYNAMIC, nullptr);
    EXPECT_NE(again, nullptr);
}

TEST_F(FontFreeTypeTest, KerningArraysStartWithZero)
{
    FontFreeType* font = FontFreeType::create(sansFont, 40, GlyphCollection::DYNAMIC, nullptr);
    ASSERT_NE(font, nullptr);
    int count = -1;
    auto one = kerningOf(*font, U"A", count);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(one[0], 0);

    auto pair = kerningOf(*font, U"AV", count);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(pair[0], 0);
    EXPECT_LT(pair[1], 0);
    EXPECT_EQ(pair[1], font->getHorizontalKerningForChars('A', 'V'));

    EXPECT_EQ(kerningOf(*font, U"", count), nullptr);
    EXPECT_EQ(count, 0);

    // A face without kerning gives zeros.
    FontFreeType* mono = FontFreeType::create(monoFont, 40, GlyphCollection::DYNAMIC, nullptr);
    ASSERT_NE(mono, nullptr);
    auto flat = kerningOf(*mono, U"AV", count);
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat[1], 0);
}

TEST_F(FontFreeTypeTest, AFontKeepsItsOneAtlasAndMakesANewOneAfterItWent)
{
    FontFreeType* font = FontFreeType::create(sansFont, 12, GlyphCollection::BASIC_LATIN, nullptr);
    ASSERT_NE(font, nullptr);
    font->retain();
    FontAtlas* atlas = font->createFontAtlas();
    EXPECT_EQ(font->createFontAtlas(), atlas);
    // The preset glyphs are ready at once.
    FontLetterDefinition definition;
    EXPECT_TRUE(atlas->getLetterDefinitionForChar('~', definition));
    atlas->release();
    FontAtlas* again = font->createFontAtlas();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->getLetterDefinitionForChar('!', definition));
    again->release();
    font->release();
}

TEST_F(FontFreeTypeTest, GlyphCollectionsAreThePresetStrings)
{
    FontFreeType* font = FontFreeType::create(sansFont, 12, GlyphCollection::BASIC_LATIN, nullptr);
    ASSERT_NE(font, nullptr);
    std::u32string basic;
    ASSERT_TRUE(StringUtils::UTF8ToUTF32(font->getGlyphCollection(), basic));
    EXPECT_EQ(basic.size(), 95u);
    EXPECT_EQ(basic.front(), U'!');
    EXPECT_EQ(basic.back(), U' ');

    font->setGlyphCollection(GlyphCollection::LATIN1);
    std::u32string latin1;
    ASSERT_TRUE(StringUtils::UTF8ToUTF32(font->getGlyphCollection(), latin1));
    EXPECT_EQ(latin1.substr(0, 3), U"\"!#");
    EXPECT_EQ(latin1.size(), 2u + (0x7E - 0x23 + 1) + (0xFE - 0xA1 + 1) + 1);
    EXPECT_EQ(latin1.back(), U' ');

    font->setGlyphCollection(GlyphCollection::CUSTOM, "µΔ");
    EXPECT_STREQ(font->getGlyphCollection(), "µΔ");
    font->setGlyphCollection(GlyphCollection::DYNAMIC);
    EXPECT_EQ(font->getGlyphCollection(), nullptr);
}

TEST_F(FontFreeTypeTest, OutlinedGlyphsCompositeOutlineAndFill)
{
    FontFreeType* plain = FontFreeType::create(sansFont, 24, GlyphCollection::DYNAMIC, nullptr);
    FontFreeType* outlined = FontFreeType::create(sansFont, 24, GlyphCollection::DYNAMIC, nullptr, false, 2.0f);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(outlined, nullptr);
    EXPECT_FLOAT_EQ(outlined->getOutlineSize(), 2.0f);

    long pw = 0;
    long ph = 0;
    long ow = 0;
    long oh = 0;
    Rect plainRect;
    Rect outlineRect;
    int advance = 0;
    int outlineAdvance = 0;
    ASSERT_NE(plain->getGlyphBitmap('O', pw, ph, plainRect, advance), nullptr);
    unsigned char* composite = outlined->getGlyphBitmap('O', ow, oh, outlineRect, outlineAdvance);
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(outlineAdvance, advance);
    // The stroke adds about the outline width on every side.
    EXPECT_NEAR(ow, pw + 4, 2);
    EXPECT_NEAR(oh, ph + 4, 2);
    EXPECT_EQ(outlineRect.size.width, ow);
    // The middle of the ring of an O is fill; its far corner is neither.
    bool anyFill = false;
    bool anyOutlineOnly = false;
    for (long i = 0; i < ow * oh; ++i) {
        anyFill |= composite[2 * i + 1] == 255;
        anyOutlineOnly |= composite[2 * i] == 255 && composite[2 * i + 1] == 0;
    }
    EXPECT_TRUE(anyFill);
    EXPECT_TRUE(anyOutlineOnly);
    EXPECT_EQ(composite[0] | composite[1], 0);
    delete[] composite;

    // A space has nothing to stroke: no composite, the advance kept.
    EXPECT_EQ(outlined->getGlyphBitmap(' ', ow, oh, outlineRect, outlineAdvance), nullptr);
    EXPECT_EQ(ow * oh, 0);
    EXPECT_GT(outlineAdvance, 0);
}

TEST_F(FontFreeTypeTest, GlyphsPastThePageEdgeAreClipped)
{
    FontFreeType* font = FontFreeType::create(sansFont, 12, GlyphCollection::DYNAMIC, nullptr);
    ASSERT_NE(font, nullptr);
    // The page sits inside a guarded buffer; writing at its last pixel must
    // not reach the guard.
    const size_t page = 512 * 512;
    std::vector<unsigned char> buffer(page + 64, 0);
    std::vector<unsigned char> glyph(40 * 40, 0xAB);
    font->renderCharAt(buffer.data(), 500, 500, glyph.data(), 40, 40);
    EXPECT_EQ(buffer[page - 1], 0xAB);
    EXPECT_EQ(buffer[499 + 511 * 512], 0);
    for (size_t i = page; i < buffer.size(); ++i) {
        ASSERT_EQ(buffer[i], 0) << i;
    }
}

} // namespace
