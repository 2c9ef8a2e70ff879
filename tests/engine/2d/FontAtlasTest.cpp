/*
 * Checks how a FontAtlas rasterises letters and packs them into 512 x 512 pages, reading back the
 * letter definitions and the page pixels. Letters are prepared on request and laid out left to
 * right, then in rows, then on further pages. An atlas made here belongs to its test, which
 * releases it at the end. Where exact positions or an unusual character map are needed, a Python
 * script first writes a font made for the test. Some pages are also saved as images for a look by
 * eye.
 */
#include "FontTestSupport.h"

#include "2d/FontAtlas.h"
#include "2d/FontFreeType.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerCustom.h"
#include "platform/FileUtils.h"

#include <algorithm>
#include <filesystem>
#include <tuple>

#include "../../support/KeptSearchPaths.h"
#include "../../support/TempFolder.h"

using namespace kite;
using kite::test::sansFont;

namespace {

using FontAtlasTest = test::FontTest;

// A TrueType atlas at the size, owned by the test.
FontAtlas* atlasFor(float size, bool distanceField = false, float outline = 0.0f, const std::string& file = sansFont)
{
    // A font that cannot be created gives a null atlas, which callers check before use.
    FontFreeType* font = FontFreeType::create(file, size, GlyphCollection::DYNAMIC, nullptr, distanceField, outline);
    return font ? font->createFontAtlas() : nullptr;
}

// Looks a letter up and records a test failure if it was never prepared; the test then goes on
// with a default definition. The code is cast to a number so that the failure message prints it
// readably.
FontLetterDefinition letterOf(const FontAtlas& atlas, char32_t c)
{
    FontLetterDefinition definition;
    EXPECT_TRUE(atlas.getLetterDefinitionForChar(c, definition)) << static_cast<uint32_t>(c);
    return definition;
}

TEST_F(FontAtlasTest, PreparesOnlyWhatIsNew)
{
    FontAtlas* atlas = atlasFor(24);
    ASSERT_NE(atlas, nullptr);
    // Pages are made on demand: a new atlas has none until the first letters are prepared.
    EXPECT_EQ(atlas->getPageCount(), 0u);
    EXPECT_TRUE(atlas->prepareLetterDefinitions(U"AB"));
    ASSERT_EQ(atlas->getPageCount(), 1u);
    Texture2D* page = atlas->getTexture(0);
    // This is a copy of the pixels, not a reference, so the comparison below would notice a
    // redraw.
    const auto before = test::pagePixels(page);
    // The same letters in another order are nothing new, so the call returns false and leaves the
    // page alone.
    EXPECT_FALSE(atlas->prepareLetterDefinitions(U"BA"));
    EXPECT_EQ(test::pagePixels(page), before);
    EXPECT_EQ(page->getPixelFormat(), backend::PixelFormat::A8);
    EXPECT_EQ(page->getPixelsWide(), 512);

    const FontLetterDefinition a = letterOf(*atlas, 'A');
    const FontLetterDefinition b = letterOf(*atlas, 'B');
    EXPECT_EQ(a.U, 0.0f);
    // One empty column separates neighbouring boxes, so B starts at A's width plus 1.
    EXPECT_EQ(b.U, a.width + 1);
    EXPECT_EQ(a.textureID, 0);
    FontLetterDefinition none;
    // A marker value: a failed lookup must leave the caller's definition untouched.
    none.xAdvance = 77;
    EXPECT_FALSE(atlas->getLetterDefinitionForChar('Z', none));
    EXPECT_EQ(none.xAdvance, 77);
    // A page index past the end gives null.
    EXPECT_EQ(atlas->getTexture(3), nullptr);
    EXPECT_EQ(atlas->getFontName(), "DejaVuSans.ttf");
    atlas->release();
}

TEST_F(FontAtlasTest, SpaceAdvancesWithoutABox)
{
    FontAtlas* atlas = atlasFor(24);
    ASSERT_NE(atlas, nullptr);
    atlas->prepareLetterDefinitions(U"A B");
    const FontLetterDefinition space = letterOf(*atlas, ' ');
    EXPECT_TRUE(space.validDefinition);
    EXPECT_EQ(space.width, 0.0f);
    EXPECT_EQ(space.height, 0.0f);
    EXPECT_GT(space.xAdvance, 0);
    const FontLetterDefinition a = letterOf(*atlas, 'A');
    // The space has no width but still takes its separating column: one after A and one after the
    // space.
    EXPECT_EQ(letterOf(*atlas, 'B').U, a.width + 1 + 1);
    atlas->release();
}

TEST_F(FontAtlasTest, DistanceFieldBoxesCarryTheSpread)
{
    FontAtlas* plain = atlasFor(32);
    FontAtlas* field = atlasFor(32, true);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(field, nullptr);
    plain->prepareLetterDefinitions(U"W");
    field->prepareLetterDefinitions(U"W");
    const FontLetterDefinition p = letterOf(*plain, 'W');
    const FontLetterDefinition f = letterOf(*field, 'W');
    // Unhinted distance-field glyphs may differ from hinted ones by a pixel.
    EXPECT_NEAR(f.width - p.width, 6, 1);
    EXPECT_NEAR(f.height - p.height, 6, 1);
    EXPECT_NEAR(p.offsetX - f.offsetX, 3, 1);
    EXPECT_NEAR(p.offsetY - f.offsetY, 3, 1);
    // Against the glyph rectangle: margin 6 plus edge 2, offsets 4 less.
    long w = 0;
    long h = 0;
    Rect rect;
    int advance = 0;
    // Fetches the bare glyph rectangle from the same font, so the sums below can be exact, with no
    // tolerance for hinting.
    static_cast<FontFreeType*>(field->getFont())->getGlyphBitmap('W', w, h, rect, advance);
    EXPECT_EQ(f.width, rect.size.width + 8);
    EXPECT_EQ(f.height, rect.size.height + 8);
    EXPECT_EQ(f.offsetX, rect.origin.x - 4);
    test::savePage(field->getTexture(0), "distance-field-page");
    // The distance map is 128 on the edge and rises inside: some pixel of
    // the glyph is well above the edge value.
    const auto& pixels = test::pagePixels(field->getTexture(0));
    EXPECT_GT(*std::max_element(pixels.begin(), pixels.end()), 150);
    plain->release();
    field->release();
}

TEST_F(FontAtlasTest, OutlinedPagesAreRGBAWithOutlineInRedAndFillInAlpha)
{
    FontFreeType* font = FontFreeType::create(sansFont, 28, GlyphCollection::DYNAMIC, nullptr, false, 1.0f);
    ASSERT_NE(font, nullptr);
    FontAtlas* atlas = font->createFontAtlas();
    const float height = static_cast<float>(font->getFontMaxHeight());
    // An outline of 1 adds 2 pixels to the line height, and this already holds while the atlas has
    // no page.
    EXPECT_FLOAT_EQ(atlas->getLineHeight(), height + 2) << "before the first page";
    atlas->prepareLetterDefinitions(U"Ob");
    EXPECT_FLOAT_EQ(atlas->getLineHeight(), height + 2);
    Texture2D* page = atlas->getTexture(0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->getPixelFormat(), backend::PixelFormat::RGBA8888);
    const auto& pixels = test::pagePixels(page);
    ASSERT_EQ(pixels.size(), 512u * 512u * 4u);
    bool red = false;
    bool alpha = false;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        // An assertion, so that a wrong page stops at its first bad pixel and does not report up
        // to 262144 of them.
        ASSERT_EQ(pixels[i + 1], 0);
        ASSERT_EQ(pixels[i + 2], 0);
        // One pixel of pure outline, with full red and no alpha, is enough to show that the two
        // channels are kept apart; the next line looks for a fully filled one.
        red |= pixels[i] == 255 && pixels[i + 3] == 0;
        alpha |= pixels[i + 3] == 255;
    }
    EXPECT_TRUE(red);
    EXPECT_TRUE(alpha);
    test::savePage(page, "outline-page");

    // Each purge rebuilds the page; the outline counts once.
    for (int i = 0; i < 3; ++i) {
        atlas->purgeTexturesAtlas();
        EXPECT_FLOAT_EQ(atlas->getLineHeight(), height + 2);
    }
    atlas->release();
}

TEST_F(FontAtlasTest, PagesFillRowByRowAndBreakWithinTheirEdges)
{
    // The size is large enough that the 52 letters cannot share one page.
    FontAtlas* atlas = atlasFor(110);
    ASSERT_NE(atlas, nullptr);
    std::u32string text;
    for (char32_t c = U'A'; c <= U'Z'; ++c) {
        text += c;
        // Adding 32 turns a capital into its small letter, so the text runs AaBbCc and mixes tall
        // and low boxes within a row.
        text += static_cast<char32_t>(c + 32);
    }
    ASSERT_TRUE(atlas->prepareLetterDefinitions(text));
    ASSERT_GE(atlas->getPageCount(), 2u);

    int lastPage = 0;
    float lastV = 0.0f;
    // With -1 the first letter passes through the same-row rule below: it must start at -1 + 1 =
    // 0.
    float lastRight = -1.0f; // as if a box ended just left of the page
    for (char32_t c : text) {
        const FontLetterDefinition d = letterOf(*atlas, c);
        ASSERT_LE(d.U + d.width, 512.0f) << static_cast<char>(c);
        ASSERT_LE(d.V + atlas->getLineHeight() + 2, 512.0f + d.height) << static_cast<char>(c);
        // Letters are placed in the order of the text, so the page number may rise but not fall
        // back.
        ASSERT_GE(d.textureID, lastPage);
        if (d.textureID != lastPage) {
            // A new page starts at its top-left corner.
            EXPECT_EQ(d.U, 0.0f);
            EXPECT_EQ(d.V, 0.0f);
        } else if (d.V == lastV) {
            // In the same row a box starts one empty column after the previous one.
            EXPECT_EQ(d.U, lastRight + 1);
        } else {
            // A row break starts at the left edge, below the last row,
            // because the letter did not fit beside it.
            EXPECT_GT(d.V, lastV);
            EXPECT_EQ(d.U, 0.0f);
            // Had the letter fitted beside the last one, this sum would be 512 or less and the
            // break would have been premature.
            EXPECT_GT(lastRight + 1 + d.width, 512.0f);
        }
        lastPage = d.textureID;
        lastV = d.V;
        lastRight = d.U + d.width;
    }
    EXPECT_EQ(atlas->getTexture(lastPage)->getPixelFormat(), backend::PixelFormat::A8);
    for (int page = 0; page <= lastPage; ++page) {
        test::savePage(atlas->getTexture(page), "packed-page-" + std::to_string(page));
    }
    atlas->release();
}

TEST_F(FontAtlasTest, ScalingMultipliesBoxesAndTruncatesAdvances)
{
    auto* font = FontFreeType::create(sansFont, 12, GlyphCollection::DYNAMIC, nullptr);
    ASSERT_NE(font, nullptr);
    // Made directly from the font, so that the atlas holds only the definition added by hand
    // below. It starts with one reference, which the release at the end gives back.
    auto* atlas = new FontAtlas(*font);
    FontLetterDefinition d;
    d.U = 3;
    d.V = 4;
    d.width = 5;
    d.height = 6;
    d.offsetX = 1;
    d.offsetY = -2;
    d.xAdvance = 7;
    d.validDefinition = true;
    atlas->addLetterDefinition('x', d);
    // Setting the same definition again replaces it with itself.
    atlas->getLetterDefinitionForChar('x', d);
    atlas->addLetterDefinition('x', d);
    // The advance goes from 7 to 14, the width from 5 to 10 and the offset from -2 to -4. U stays
    // at 3, because it is a place on the page and the page itself is not scaled.
    atlas->scaleFontLetterDefinition(2.0f);
    FontLetterDefinition doubled = letterOf(*atlas, 'x');
    EXPECT_EQ(doubled.xAdvance, 14);
    EXPECT_EQ(doubled.width, 10.0f);
    EXPECT_EQ(doubled.offsetY, -4.0f);
    EXPECT_EQ(doubled.U, 3.0f);
    // The scale applies to the current values, not the first ones: 14 * 0.25 = 3.5, and the
    // whole-number advance drops the fraction to 3.
    atlas->scaleFontLetterDefinition(0.25f);
    EXPECT_EQ(letterOf(*atlas, 'x').xAdvance, 3);
    atlas->release();
}

TEST_F(FontAtlasTest, FontNameDropsFolders)
{
    test::TempFolder folder;
    const std::string bytes = test::TempFolder::read(sansFont);
    folder.write("fonts/a.ttf", bytes);
    // Where a backslash is an ordinary character in file names, this is a single file with that
    // whole name. The atlas must cut the name at either kind of slash.
    folder.write("C:\\f\\b.ttf", bytes);
    const test::KeptSearchPaths kept;
    FileUtils::getInstance()->addSearchPath(folder.path(), true);
    FontAtlas* slash = atlasFor(12, false, 0.0f, "fonts/a.ttf");
    FontAtlas* backslash = atlasFor(12, false, 0.0f, "C:\\f\\b.ttf");
    ASSERT_NE(slash, nullptr);
    ASSERT_NE(backslash, nullptr);
    EXPECT_EQ(slash->getFontName(), "a.ttf");
    EXPECT_EQ(backslash->getFontName(), "b.ttf");
    slash->release();
    backslash->release();
}

TEST_F(FontAtlasTest, FilteringFollowsTheAtlas)
{
    FontAtlas* atlas = atlasFor(20);
    ASSERT_NE(atlas, nullptr);
    atlas->prepareLetterDefinitions(U"a");
    // Reads the filter from the backend texture, so the test sees what reached the sampler and not
    // merely a flag in the atlas. The cast relies on the fixture's pages being PageTexture
    // objects.
    const auto filterOf = [](Texture2D* t) {
        return static_cast<test::PageTexture*>(t->getBackendTexture())->sampler.magFilter;
    };
    EXPECT_EQ(filterOf(atlas->getTexture(0)), backend::SamplerFilter::LINEAR);
    // The page already exists here, so the change has to be applied to pages made earlier.
    atlas->setAliasTexParameters();
    EXPECT_EQ(filterOf(atlas->getTexture(0)), backend::SamplerFilter::NEAREST);
    atlas->setAntiAliasTexParameters();
    EXPECT_EQ(filterOf(atlas->getTexture(0)), backend::SamplerFilter::LINEAR);
    atlas->release();
}

TEST_F(FontAtlasTest, PurgeDropsPagesAndAnnouncesPurgeThenReset)
{
    FontAtlas* atlas = atlasFor(20);
    ASSERT_NE(atlas, nullptr);
    atlas->prepareLetterDefinitions(U"abc");
    std::vector<std::string> heard;
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    const bool wasEnabled = dispatcher->isEnabled();
    dispatcher->setEnabled(true);
    std::vector<EventListenerCustom*> listeners;
    for (const char* name : {FontAtlas::CMD_PURGE_FONTATLAS, FontAtlas::CMD_RESET_FONTATLAS}) {
        // The name is captured by value because the loop variable is gone when the event arrives,
        // while heard is shared by both listeners and so records their order.
        auto* listener = EventListenerCustom::create(name, [&heard, atlas, name](EventCustom* event) {
            EXPECT_EQ(event->getUserData(), atlas);
            heard.push_back(name);
        });
        dispatcher->addEventListenerWithPriority(listener, 1);
        listeners.push_back(listener);
    }
    atlas->purgeTexturesAtlas();
    // The literal names also pin down the values of the two constants, besides the order of the
    // events.
    EXPECT_EQ(heard, (std::vector<std::string>{"__kite_PURGE_FONTATLAS", "__kite_RESET_FONTATLAS"}));
    FontLetterDefinition d;
    // The purge forgets the letters together with their pixels; a definition that stayed would
    // point into an empty page.
    EXPECT_FALSE(atlas->getLetterDefinitionForChar('a', d));
    // Unlike a new atlas, which has no page yet, a purged one already has a fresh page.
    EXPECT_EQ(atlas->getPageCount(), 1u);
    EXPECT_TRUE(atlas->prepareLetterDefinitions(U"a"));
    // Packing starts again from the left edge of the fresh page.
    EXPECT_EQ(letterOf(*atlas, 'a').U, 0.0f);
    for (auto* listener : listeners) {
        // The listeners hold a reference to the local list of names, so they are removed before it
        // goes out of scope.
        dispatcher->removeEventListener(listener);
    }
    dispatcher->setEnabled(wasEnabled);
    atlas->release();
}

} // namespace

namespace {

// A copy of the sans font whose only character map is GB2312 (platform 3,
// encoding 3): A at 0x41, the degree sign at 0xA1E3 and, standing in for
// the ideograph 中 at 0xD6D0, the glyph of W.
std::string gb2312Font(const test::TempFolder& folder)
{
    const std::string out = folder / "gb2312.ttf";
    // The paths are pasted into single-quoted Python strings and must not contain a quote or a
    // backslash.
    const std::string script = "from fontTools.ttLib import TTFont\n"
                               "from fontTools.ttLib.tables._c_m_a_p import cmap_format_4\n"
                               "f = TTFont('" +
                               sansFont +
                               "')\n"
                               "t = cmap_format_4(4)\n"
                               "t.platformID, t.platEncID, t.language = 3, 3, 0\n"
                               "t.cmap = {0x41: 'A', 0xA1E3: 'degree', 0xD6D0: 'W'}\n"
                               "f['cmap'].tables = [t]\n"
                               // Without glyph names FreeType makes up no Unicode map.
                               "f['post'].formatType = 3.0\n"
                               "f.save('" +
                               out + "')\n";
    return test::runPython(folder.path(), script) ? out : "";
}

TEST_F(FontAtlasTest, GB2312FacesLookUpEachCharacterByItsOwnBytes)
{
    test::TempFolder folder;
    const std::string file = gb2312Font(folder);
    ASSERT_FALSE(file.empty());
    FontFreeType* font = FontFreeType::create(file, 30, GlyphCollection::DYNAMIC, nullptr);
    ASSERT_NE(font, nullptr);
    // The face offers no Unicode map, so the font has to settle on the GB one.
    EXPECT_EQ(font->getEncoding(), static_cast<uint32_t>(0x67622020)); // 'gb  '
    FontAtlas* atlas = font->createFontAtlas();
    // The unmodified font at the same size serves as the reference: the outlines are the same, so
    // a correct lookup gives equal advances.
    FontAtlas* unicode = atlasFor(30);
    ASSERT_TRUE(atlas->prepareLetterDefinitions(U"A°中"));
    unicode->prepareLetterDefinitions(U"A°W");
    // The degree sign is below 256 but takes two bytes in GBK; the
    // ideograph after it must still find its own code.
    EXPECT_EQ(letterOf(*atlas, U'A').xAdvance, letterOf(*unicode, U'A').xAdvance);
    EXPECT_EQ(letterOf(*atlas, U'°').xAdvance, letterOf(*unicode, U'°').xAdvance);
    // The ideograph was mapped to the glyph of W, so its measures must be those of W in the
    // reference font. A code carried over from the degree sign would pick another glyph or none.
    EXPECT_EQ(letterOf(*atlas, U'中').xAdvance, letterOf(*unicode, U'W').xAdvance);
    EXPECT_EQ(letterOf(*atlas, U'中').width, letterOf(*unicode, U'W').width);
    atlas->release();
    unicode->release();
}

// A font of plain rectangles, each character's box the given width and
// height in pixels at 100 points (10 font units per pixel); ascender 80 and
// descender 20 pixels, so the line height is 100.
std::string boxFont(const test::TempFolder& folder, const std::vector<std::tuple<char, int, int>>& boxes)
{
    const std::string out = folder / "boxes.ttf";
    std::string sizes;
    for (const auto& [c, w, h] : boxes) {
        // Builds the entries of a Python dictionary: a box of a, 100 and 100 becomes 'a': (100,
        // 100), and the trailing comma is valid Python.
        sizes += std::string("'") + c + "': (" + std::to_string(w) + ", " + std::to_string(h) + "), ";
    }
    // The em is 1000 units, so a width of 100 is drawn as 1000 units and comes out as 100 pixels
    // at size 100. The advance is 10 units, or one pixel, more than the width.
    const std::string script =
        "from fontTools.fontBuilder import FontBuilder\n"
        "from fontTools.pens.ttGlyphPen import TTGlyphPen\n"
        "sizes = {" +
        sizes +
        "}\n"
        "def box(w, h):\n"
        "    pen = TTGlyphPen(None)\n"
        "    if w and h:\n"
        "        pen.moveTo((0, 0)); pen.lineTo((0, h)); pen.lineTo((w, h)); pen.lineTo((w, 0)); pen.closePath()\n"
        "    return pen.glyph()\n"
        "fb = FontBuilder(1000, isTTF=True)\n"
        "fb.setupGlyphOrder(['.notdef'] + list(sizes))\n"
        "fb.setupCharacterMap({ord(c): c for c in sizes})\n"
        "glyphs = {'.notdef': box(0, 0)}\n"
        "metrics = {'.notdef': (500, 0)}\n"
        "for c, (w, h) in sizes.items():\n"
        "    glyphs[c] = box(w * 10, h * 10)\n"
        "    metrics[c] = (w * 10 + 10, 0)\n"
        "fb.setupGlyf(glyphs)\n"
        "fb.setupHorizontalMetrics(metrics)\n"
        "fb.setupHorizontalHeader(ascent=800, descent=-200)\n"
        "fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)\n"
        "fb.setupNameTable({'familyName': 'Boxes', 'styleName': 'Regular'})\n"
        "fb.setupPost()\n"
        "fb.save('" +
        out + "')\n";
    // The path is returned only if the script succeeded, so a test can tell a missing font from a
    // packing error.
    return test::runPython(folder.path(), script) ? out : "";
}

TEST_F(FontAtlasTest, BoxesBreakRowsAndPagesExactlyAtTheEdges)
{
    test::TempFolder folder;
    // Boxes are the glyph plus 2 pixels of edge, with 1 empty column after.
    const std::string file = boxFont(folder, {{'a', 100, 100},
                                              {'b', 100, 100},
                                              {'c', 100, 100},
                                              {'d', 100, 100},
                                              {'e', 98, 100},
                                              {'f', 100, 100},
                                              {'g', 98, 102},
                                              {'h', 500, 100},
                                              {'i', 500, 100},
                                              {'j', 500, 100}});
    ASSERT_FALSE(file.empty());
    FontAtlas* atlas = atlasFor(100, false, 0.0f, file);
    ASSERT_NE(atlas, nullptr);
    ASSERT_TRUE(atlas->prepareLetterDefinitions(U"abcdefghij"));
    // The ascender of 80 and the descender of 20 add up to the line height that the page break
    // rule uses.
    EXPECT_FLOAT_EQ(atlas->getLineHeight(), 100.0f);
    // Gathers page, position and size in one tuple, so a wrong placement shows all five numbers at
    // once.
    const auto place = [&](char32_t c) {
        const FontLetterDefinition d = letterOf(*atlas, c);
        return std::tuple{d.textureID, d.U, d.V, d.width, d.height};
    };
    // A glyph of 100 pixels plus 2 of edge makes a box of 102.
    EXPECT_EQ(place('a'), std::tuple(0, 0.0f, 0.0f, 102.0f, 102.0f));
    // Three boxes of 102 with a column after each come before it: 3 * 103 = 309. It ends at 411,
    // and the next box starts at 412.
    EXPECT_EQ(place('d'), std::tuple(0, 309.0f, 0.0f, 102.0f, 102.0f));
    // 412 + 100 ends exactly at 512: still in the row.
    EXPECT_EQ(place('e'), std::tuple(0, 412.0f, 0.0f, 100.0f, 102.0f));
    // After e the row is full, so f begins the next one, at 102, the height of the boxes above it.
    EXPECT_EQ(place('f'), std::tuple(0, 0.0f, 102.0f, 102.0f, 102.0f));
    // The taller box makes its row 104 high.
    EXPECT_EQ(place('g'), std::tuple(0, 103.0f, 102.0f, 100.0f, 104.0f));
    // After g the next free column is 204, and 204 + 502 is past 512. The new row starts below the
    // tallest box of the last one: 102 + 104 = 206.
    EXPECT_EQ(place('h'), std::tuple(0, 0.0f, 206.0f, 502.0f, 102.0f));
    // A row at 308 leaves 308 + 100 + 2 = 410 below 512: same page.
    EXPECT_EQ(place('i'), std::tuple(0, 0.0f, 308.0f, 502.0f, 102.0f));
    // A row at 410 reaches 512 exactly: a new page.
    EXPECT_EQ(place('j'), std::tuple(1, 0.0f, 0.0f, 502.0f, 102.0f));
    ASSERT_EQ(atlas->getPageCount(), 2u);

    // Each box's glyph lies one pixel in from its corner, fully covered.
    const auto& first = test::pagePixels(atlas->getTexture(0));
    // The index is x + y * 512. The glyph of a covers 1 to 100 in both directions, so (1, 1) and
    // (100, 100) are filled, while (0, 1) and (101, 101) lie in the empty edge.
    EXPECT_EQ(first[1 + 1 * 512], 255);
    EXPECT_EQ(first[0 + 1 * 512], 0);
    EXPECT_EQ(first[100 + 100 * 512], 255);
    EXPECT_EQ(first[101 + 101 * 512], 0);
    // This is the point (310, 309), in the topmost glyph row of i, whose box starts at 308.
    EXPECT_EQ(first[(309 + 1) + (308 + 1) * 512], 255);
    // The same corner pixel on the second page, belonging to j.
    EXPECT_EQ(test::pagePixels(atlas->getTexture(1))[1 + 512], 255);
    test::savePage(atlas->getTexture(0), "box-page-0");
    atlas->release();
}

TEST_F(FontAtlasTest, ShippedFontDrawsTheInterfaceScripts)
{
    const std::string file = std::string(SCOUT_RESOURCE_ROOT) + "/fonts/mplus-TESTFLIGHT-063/mplus-1c-regular.ttf";
    FontAtlas* atlas = atlasFor(36, false, 0.0f, file);
    ASSERT_NE(atlas, nullptr);
    // The spaces between the groups are checked too, and they must have an advance like the
    // visible characters.
    const std::u32string text = U"日本語の設定 Δ∞°µμ αβγΩάέ ÅÉñ";
    ASSERT_TRUE(atlas->prepareLetterDefinitions(text));
    for (char32_t c : text) {
        const FontLetterDefinition d = letterOf(*atlas, c);
        EXPECT_GT(d.xAdvance, 0) << static_cast<uint32_t>(c);
    }
    test::savePage(atlas->getTexture(0), "shipped-font-page");
    atlas->release();
}

} // namespace
