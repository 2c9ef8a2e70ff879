/*
 * Checks how bitmap font descriptions, as text or as binary blocks, are parsed and turned into an
 * atlas. Each test writes a description beside page.png, then reads it through BMFontConfiguration
 * for the raw values, FontFNT for the atlas and kerning, or FontAtlasCache for caching and
 * reloading. The samples also hold damaged or cut-off parts, which must not spoil what was read
 * before them.
 */
#include "FontTestSupport.h"

#include "2d/FontAtlas.h"
#include "2d/FontAtlasCache.h"
#include "2d/FontFNT.h"
#include "2d/FontFNTConfiguration.h"

#include <cstdio>
#include <memory>

#include "../../support/TempFolder.h"

using namespace kite;

namespace {

// Writes a w x h grey PNG with the engine's own encoder.
std::string writeImage(const test::TempFolder& folder, const std::string& name, int w, int h)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(w * h * 4), 200);
    auto* image = new Image();
    image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), w, h, 8, false);
    const std::string path = folder / name;
    image->saveToFile(path, false);
    image->release();
    return path;
}

// The expected numbers in several tests come from this sample, so change them together. Id 70000
// does not fit in 16 bits, and the kerning pair 65, 86 is "AV".
const char* const kTextFnt = "info face=\"Test\" size=32 bold=0 italic=0 unicode=1 padding=1,2,3,4 spacing=1,1\n"
                             "common lineHeight=36 base=29 scaleW=64 scaleH=64 pages=1\n"
                             "page id=0 file=\"page.png\"\n"
                             "chars count=3\n"
                             "char id=65 x=10 y=20 width=8 height=12 xoffset=-1 yoffset=3 xadvance=9 page=0 chnl=0\n"
                             "char id=86 x=20 y=20 width=8 height=12 xoffset=0 yoffset=3 xadvance=9 page=0 chnl=0\n"
                             "char id=70000 x=0 y=0 width=4 height=4 xoffset=0 yoffset=0 xadvance=5 page=0 chnl=0\n"
                             "char id=67 x=30 y=40 width=5\n"
                             "kernings count=1\n"
                             "kerning first=65 second=86 amount=-2\n"
                             "char id=66 x=1 y=1 width=1 height=1 xoffset=0 yoffset=0 xadvance=1";

// Changes the first match only. from must occur in text: otherwise find gives npos and replace
// throws std::out_of_range.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    text.replace(text.find(from), from.size(), to);
    return text;
}

// Appends the low 16 bits, low byte first: 0xFFFD, which is -3 as a signed value, becomes FD FF.
void put16(std::string& out, unsigned v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8 & 0xFF);
}
// Low half first, so all four bytes run from lowest to highest: 100 becomes 64 00 00 00.
void put32(std::string& out, unsigned v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
// The stated size covers the content alone, not the type byte and the four size bytes before it.
void block(std::string& out, int type, const std::string& content)
{
    out += static_cast<char>(type);
    put32(out, static_cast<unsigned>(content.size()));
    out += content;
}

// Builds a small binary description with valid blocks first and damaged data at two places: behind
// the character records and at the very end.
std::string binaryFnt()
{
    std::string out = "BMF";
    out += '\3';
    std::string info;
    put16(info, 20);
    // Five bytes fill the gap between the font size at offset 0 and the padding at offset 7. The
    // padding bytes are octal escapes, so '\10' is 8, the left padding the test expects.
    info += std::string(5, '\0');
    info += {'\5', '\6', '\7', '\10'};
    info += std::string(3, '\0');
    info += "Bin";
    info += '\0';
    block(out, 1, info);
    std::string common;
    put16(common, 24);
    common += std::string(13, '\0');
    block(out, 2, common);
    // The length is given because the zero that ends the name belongs to the block: 8 characters
    // and 1 zero make 9.
    block(out, 3, std::string("page.png\0", 9));
    std::string chars;
    // Each record takes 20 bytes: 4 for the id, 8 for x, y, width and height, 6 for the offsets
    // and the advance, and 2 more. The id doubles as x, so a test can tell which record it got.
    for (unsigned id : {65u, 66u}) {
        put32(chars, id);
        for (unsigned v : {id, 2u, 7u, 9u}) {
            put16(chars, v);
        }
        // Stored as 0xFFFF; the reader has to take it as signed to get -1 back.
        put16(chars, static_cast<unsigned>(-1) & 0xFFFF);
        put16(chars, 4);
        put16(chars, 8);
        chars += std::string(2, '\0');
    }
    // A tail too short for another 20-byte record, which must not become a letter.
    chars += std::string(5, 'x');
    block(out, 4, chars);
    std::string kerning;
    // Each pair takes 10 bytes: two 32-bit ids and a signed 16-bit amount.
    for (unsigned second : {66u, 67u, 68u}) {
        put32(kerning, 65);
        put32(kerning, second);
        put16(kerning, static_cast<unsigned>(-3) & 0xFFFF);
    }
    block(out, 5, kerning);
    // A block whose stated size runs past the end ends the parsing.
    out += '\4';
    put32(out, 100);
    out += "abc";
    return out;
}

class FontFNTTest : public test::FontTest {
protected:
    // Both samples name page.png, so the image has to be there before a test loads a font from
    // them.
    void SetUp() override
    {
        test::FontTest::SetUp();
        writeImage(folder, "page.png", 64, 64);
    }

    test::TempFolder folder;
};

TEST_F(FontFNTTest, TextDescriptionsAreReadLineByLine)
{
    const std::string file = folder.write("text.fnt", kTextFnt);
    BMFontConfiguration* config = BMFontConfiguration::create(file);
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->fontSize, 32);
    EXPECT_EQ(config->commonHeight, 36);
    EXPECT_EQ(config->padding.top, 1);
    EXPECT_EQ(config->padding.right, 2);
    EXPECT_EQ(config->padding.bottom, 3);
    EXPECT_EQ(config->padding.left, 4);
    // The description holds only the file name; the configuration puts the description's own
    // folder in front.
    EXPECT_EQ(config->atlasName, folder / "page.png");

    const BMFontDef& a = config->fontDefDictionary.at(65);
    EXPECT_EQ(a.rect, Rect(10, 20, 8, 12));
    EXPECT_EQ(a.xOffset, -1);
    EXPECT_EQ(a.yOffset, 3);
    EXPECT_EQ(a.xAdvance, 9);
    // A line cut short keeps what it had up to the first missing key.
    const BMFontDef& c = config->fontDefDictionary.at(67);
    EXPECT_EQ(c.rect, Rect(30, 40, 5, 0));
    EXPECT_EQ(c.xAdvance, 0);
    // The last line has no line feed and is not read.
    EXPECT_EQ(config->fontDefDictionary.count(66), 0u);
    EXPECT_EQ(*config->getCharacterSet(), (std::set<unsigned>{65, 67, 86, 70000}));
    EXPECT_EQ(config->kerningDictionary.at(BMFontConfiguration::kerningKey(65, 86)), -2);
    // The description prints the object's address, so the expected text can only be built at run
    // time. The 4 glyphs are 65, 67, 86 and 70000.
    char expected[512];
    std::snprintf(expected, sizeof expected, "<BMFontConfiguration = %08zX | Glphys:4 Kernings:1 | Image = %s>",
                  reinterpret_cast<size_t>(config), config->atlasName.c_str());
    EXPECT_EQ(config->getDescription(), expected);
}

TEST_F(FontFNTTest, BinaryDescriptionsAreReadBlockByBlock)
{
    const std::string file = folder.write("binary.fnt", binaryFnt());
    BMFontConfiguration* config = BMFontConfiguration::create(file);
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->fontSize, 20);
    EXPECT_EQ(config->padding.top, 5);
    EXPECT_EQ(config->padding.left, 8);
    EXPECT_EQ(config->commonHeight, 24);
    EXPECT_EQ(config->atlasName, folder / "page.png");
    // 45 bytes of characters hold two records; 30 bytes of kerning three.
    EXPECT_EQ(config->fontDefDictionary.size(), 2u);
    const BMFontDef& b = config->fontDefDictionary.at(66);
    EXPECT_EQ(b.rect, Rect(66, 2, 7, 9));
    EXPECT_EQ(b.xOffset, -1);
    EXPECT_EQ(b.yOffset, 4);
    EXPECT_EQ(b.xAdvance, 8);
    EXPECT_EQ(config->kerningDictionary.size(), 3u);
    EXPECT_EQ(config->kerningDictionary.at(BMFontConfiguration::kerningKey(65, 68)), -3);
}

TEST_F(FontFNTTest, EmptyAndZeroLedFilesGiveNothing)
{
    EXPECT_EQ(BMFontConfiguration::create(folder.write("empty.fnt", "")), nullptr);
    // The length 5 keeps the leading zero; without it the string would end there and this would be
    // the empty file again.
    EXPECT_EQ(BMFontConfiguration::create(folder.write("zero.fnt", std::string("\0info", 5))), nullptr);
    EXPECT_EQ(BMFontConfiguration::create(folder / "missing.fnt"), nullptr);
    EXPECT_EQ(FontFNT::create(folder / "missing.fnt"), nullptr);
    // A truncated binary header is no crash.
    EXPECT_NE(BMFontConfiguration::create(folder.write("short.fnt", "BMF")), nullptr);
}

TEST_F(FontFNTTest, AtlasHasThePageImageAndEveryBasicCharacter)
{
    const std::string file = folder.write("text.fnt", kTextFnt);
    // The offset is added to each letter's place in the image: for 'A', U is 10 + 2 = 12 and V is
    // 20 + 3 = 23.
    FontFNT* font = FontFNT::create(file, Vec2(2.0f, 3.0f));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getOriginalFontSize(), 32);
    FontAtlas* atlas = font->createFontAtlas();
    ASSERT_NE(atlas, nullptr);
    EXPECT_FLOAT_EQ(atlas->getLineHeight(), 36.0f);
    ASSERT_NE(atlas->getTexture(0), nullptr);
    EXPECT_EQ(atlas->getTexture(0)->getPixelsWide(), 64);
    EXPECT_EQ(atlas->getFontName(), "");
    FontLetterDefinition a;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar('A', a));
    EXPECT_EQ(a.U, 12.0f);
    EXPECT_EQ(a.V, 23.0f);
    EXPECT_EQ(a.width, 8.0f);
    EXPECT_EQ(a.offsetX, -1.0f);
    EXPECT_EQ(a.xAdvance, 9);
    FontLetterDefinition far;
    // The description lists this character, but its code lies past 65535 and the atlas gets no
    // letter for it.
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(70000, far));
    // createFontAtlas hands the caller a reference, which has to be given back.
    atlas->release();

    // Twice the described size of 32, so the line height doubles from 36 to 72.
    font->setFontSize(64);
    atlas = font->createFontAtlas();
    EXPECT_FLOAT_EQ(atlas->getLineHeight(), 72.0f);
    atlas->release();

    int count = 0;
    // The array belongs to the caller. Entry i holds the kerning between characters i - 1 and i,
    // so entry 0 is 0 and the -2 for "AV" is in entry 1.
    std::unique_ptr<int[]> kerning(font->getHorizontalKerningForTextUTF32(U"AV", count));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(kerning[0], 0);
    EXPECT_EQ(kerning[1], -2);
    // Pairs are ordered: the sample kerns 65 before 86, not the other way round.
    EXPECT_EQ(font->getHorizontalKerningForChars('V', 'A'), 0);
}

TEST_F(FontFNTTest, AMissingPageImageGivesNoFontButKeepsTheDescription)
{
    // Only the image name differs from the good sample, so the missing image alone makes the calls
    // below fail.
    const std::string text = replaced(kTextFnt, "page.png", "none.png");
    const std::string file = folder.write("nopage.fnt", text);
    EXPECT_EQ(FontFNT::create(file), nullptr);
    EXPECT_EQ(FontAtlasCache::getFontAtlasFNT(file), nullptr);
    // The failed request must not leave an entry behind.
    EXPECT_EQ(FontAtlasCache::size(), 0u);
}

TEST_F(FontFNTTest, CacheAndReloadReplaceTheAtlas)
{
    const std::string file = folder.write("text.fnt", kTextFnt);
    FontAtlas* atlas = FontAtlasCache::getFontAtlasFNT(file);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(FontAtlasCache::getFontAtlasFNT(file), atlas);
    // The key is the image offset, here zero in x and y with two decimals, followed by the path.
    EXPECT_TRUE(FontAtlasCache::contains("0.00 0.00 " + file));

    // Writes over the same path, so the cache key stays the same and only a reload can bring in
    // the new line height.
    folder.write("text.fnt", replaced(kTextFnt, "lineHeight=36", "lineHeight=40"));
    FontAtlasCache::reloadFontAtlasFNT(file);
    // Asks the cache again instead of using atlas, which the reload has replaced.
    FontAtlas* reloaded = FontAtlasCache::getFontAtlasFNT(file);
    ASSERT_NE(reloaded, nullptr);
    EXPECT_FLOAT_EQ(reloaded->getLineHeight(), 40.0f);
}

} // namespace
