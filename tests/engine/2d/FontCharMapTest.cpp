/*
 * Checks that an image cut into equal cells becomes a font atlas with one letter per whole cell,
 * counted up from a given first character. The fixture writes images and property lists into a
 * temporary folder; the tests pass their paths, or a loaded texture, to FontAtlasCache and look
 * letters up in the atlas that comes back. Cells without area and missing images must give null.
 */
#include "FontTestSupport.h"

#include "2d/FontAtlas.h"
#include "2d/FontAtlasCache.h"
#include "2d/FontCharMap.h"
#include "base/Director.h"
#include "renderer/TextureCache.h"

#include "../../support/TempFolder.h"

using namespace kite;

namespace {

class FontCharMapTest : public test::FontTest {
protected:
    // Fills four bytes a pixel with one value, since the tests depend only on the image's size,
    // and returns the full path for the loaders.
    std::string image(const std::string& name, int w, int h)
    {
        std::vector<unsigned char> pixels(static_cast<size_t>(w * h * 4), 90);
        auto* picture = new Image();
        picture->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), w, h, 8, false);
        const std::string path = folder / name;
        picture->saveToFile(path, false);
        picture->release();
        return path;
    }
    // Writes texture into the list as given; the tests pass a bare file name, so the loader has to
    // find the image beside the list.
    std::string plist(const std::string& name, const std::string& texture, int w, int h, int first)
    {
        return folder.write(name, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                  "<key>version</key><integer>1</integer>"
                                  "<key>textureFilename</key><string>" +
                                      texture +
                                      "</string>"
                                      "<key>itemWidth</key><integer>" +
                                      std::to_string(w) +
                                      "</integer>"
                                      "<key>itemHeight</key><integer>" +
                                      std::to_string(h) +
                                      "</integer>"
                                      "<key>firstChar</key><integer>" +
                                      std::to_string(first) +
                                      "</integer>"
                                      "</dict></plist>\n");
    }

    test::TempFolder folder;
};

TEST_F(FontCharMapTest, CellsBecomeLettersRowByRow)
{
    // 160 / 16 gives 10 columns and 64 / 32 gives 2 rows, so there are 20 letters with the codes
    // 48 to 67.
    FontAtlas* atlas = FontAtlasCache::getFontAtlasCharMap(image("digits.png", 160, 64), 16, 32, 48);
    ASSERT_NE(atlas, nullptr);
    EXPECT_FLOAT_EQ(atlas->getLineHeight(), 32.0f);
    FontLetterDefinition d;
    for (char32_t c = 48; c <= 67; ++c) {
        EXPECT_TRUE(atlas->getLetterDefinitionForChar(c, d)) << static_cast<int>(c);
    }
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(68, d));
    // 58 - 48 = 10 is the first cell of the second row, hence U 0 and V 32.
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(58, d));
    EXPECT_EQ(d.U, 0.0f);
    EXPECT_EQ(d.V, 32.0f);
    EXPECT_EQ(d.width, 16.0f);
    EXPECT_EQ(d.xAdvance, 16);
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(51, d));
    EXPECT_EQ(d.U, 48.0f);
    // Starts at 5 so that the check below shows the call leaves count alone when it returns null.
    int count = 5;
    EXPECT_EQ(atlas->getFont()->getHorizontalKerningForTextUTF32(U"12", count), nullptr);
    EXPECT_EQ(count, 5);
}

TEST_F(FontCharMapTest, LeftoverStripsGetNoLetters)
{
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(image("grid.png", 100, 100));
    ASSERT_NE(texture, nullptr);
    // 100 / 30 leaves 3 whole columns and 3 rows, so 9 letters, 65 to 73; the last 10 pixels each
    // way belong to no cell.
    FontAtlas* atlas = FontAtlasCache::getFontAtlasCharMap(texture, 30, 30, 65);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getTexture(0), texture);
    FontLetterDefinition d;
    EXPECT_TRUE(atlas->getLetterDefinitionForChar(65 + 8, d));
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(65 + 9, d));
    EXPECT_EQ(FontAtlasCache::getFontAtlasCharMap(static_cast<Texture2D*>(nullptr), 30, 30, 65), nullptr);
    // An image smaller than one cell: page 0 and no letters.
    FontAtlas* tiny = FontAtlasCache::getFontAtlasCharMap(texture, 200, 30, 65);
    ASSERT_NE(tiny, nullptr);
    EXPECT_NE(tiny->getTexture(0), nullptr);
    EXPECT_FALSE(tiny->getLetterDefinitionForChar(65, d));
}

TEST_F(FontCharMapTest, CellsWithoutAreaFailInsteadOfDividingByZero)
{
    const std::string file = image("digits.png", 160, 64);
    // The image itself is good, so a null here comes from the cell size: zero or negative, in
    // width or in height.
    for (auto [w, h] : {std::pair{0, 32}, {16, 0}, {-16, 32}, {16, -1}}) {
        EXPECT_EQ(FontCharMap::create(file, w, h, 48), nullptr) << w << " x " << h;
        EXPECT_EQ(FontAtlasCache::getFontAtlasCharMap(file, w, h, 48), nullptr) << w << " x " << h;
    }
    EXPECT_EQ(FontAtlasCache::size(), 0u);
    EXPECT_EQ(FontAtlasCache::getFontAtlasCharMap(folder / "missing.png", 16, 32, 48), nullptr);
}

TEST_F(FontCharMapTest, PropertyListsNameTheImageAndTheGrid)
{
    image("digits.png", 160, 64);
    const std::string first = plist("first.plist", "digits.png", 16, 32, 48);
    const std::string second = plist("second.plist", "digits.png", 16, 32, 48);
    FontAtlas* a = FontAtlasCache::getFontAtlasCharMap(first);
    FontAtlas* b = FontAtlasCache::getFontAtlasCharMap(second);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Atlases are cached per list path, but both lists name one image, so its texture is shared.
    EXPECT_NE(a, b);
    EXPECT_EQ(a->getTexture(0), b->getTexture(0));
    EXPECT_TRUE(FontAtlasCache::contains(first));
    FontLetterDefinition d;
    EXPECT_TRUE(a->getLetterDefinitionForChar(67, d));
    EXPECT_EQ(FontAtlasCache::getFontAtlasCharMap(plist("bad.plist", "none.png", 16, 32, 48)), nullptr);
}

} // namespace
