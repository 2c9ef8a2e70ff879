/*
 * Checks how atlas labels and plain atlas nodes turn bytes into textured quads, and which
 * arguments make their creation return null. Each test writes a white character map to a temporary
 * folder, builds a node from it and reads the quads back through the node's texture atlas. The
 * white pixels are not looked at: positions, texture coordinates and colours carry the results.
 * The plist case names its image without a folder, so the image has to be written beside the plist
 * first.
 */
#include "FontTestSupport.h"

#include "2d/AtlasNode.h"
#include "2d/LabelAtlas.h"
#include "platform/FileUtils.h"
#include "renderer/TextureAtlas.h"

#include "../../support/TempFolder.h"

using namespace kite;

namespace {

// Atlas nodes over a character map of 12 x 32 cells, ten to a row.
class LabelAtlasTest : public test::FontTest {
protected:
    // The base teardown comes first because it clears the pool and resets the font caches while
    // the device is still installed. The file utilities are a singleton that outlives the test, so
    // their cached entries are purged too. The folder itself goes later, with the fixture.
    void TearDown() override
    {
        test::FontTest::TearDown();
        FileUtils::getInstance()->purgeCachedEntries();
    }

    // Writes an opaque white RGBA image of w x h pixels and returns its path. The Image comes from
    // plain new, so it is released here and not by the pool.
    std::string image(const std::string& name, int w, int h)
    {
        std::vector<unsigned char> pixels(static_cast<size_t>(w * h * 4), 255);
        auto* picture = new Image();
        picture->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), w, h, 8, false);
        const std::string path = folder / name;
        picture->saveToFile(path, false);
        picture->release();
        return path;
    }
    // Fetches the quad array anew at each call, since a longer text may make the atlas replace it.
    // The index k is not checked.
    static const V3F_C4B_T2F_Quad& quad(LabelAtlas* label, int k) { return label->getTextureAtlas()->getQuads()[k]; }

    test::TempFolder folder;
};

TEST_F(LabelAtlasTest, EachByteIsOneCell)
{
    LabelAtlas* label = LabelAtlas::create("12", image("digits.png", 120, 64), 12, 32, 48);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getItemsPerRow(), 10);
    EXPECT_EQ(label->getItemsPerColumn(), 2);
    EXPECT_EQ(label->getContentSize(), Size(24.0f, 32.0f));
    EXPECT_EQ(label->getQuadsToDraw(), 2);
    EXPECT_FLOAT_EQ(quad(label, 0).bl.vertices.x, 0.0f);
    EXPECT_FLOAT_EQ(quad(label, 1).bl.vertices.x, 12.0f);
    EXPECT_FLOAT_EQ(quad(label, 1).tr.vertices.x, 24.0f);
    EXPECT_FLOAT_EQ(quad(label, 1).tr.vertices.y, 32.0f);
    // The cell is the byte minus the first character: '1' is 49 - 48 = 1, so its left edge is 1 *
    // 12 / 120 = 0.1.
    EXPECT_FLOAT_EQ(quad(label, 0).tl.texCoords.u, 0.1f);
    EXPECT_FLOAT_EQ(quad(label, 1).tl.texCoords.u, 0.2f);
    EXPECT_FLOAT_EQ(quad(label, 1).br.texCoords.u, 0.3f);
    EXPECT_FLOAT_EQ(quad(label, 1).tl.texCoords.v, 0.0f);
    EXPECT_FLOAT_EQ(quad(label, 1).br.texCoords.v, 0.5f);

    // A byte below the first character wraps to cell 255, far down.
    label->setString("/");
    // '/' is 47, and 47 - 48 wraps to 255: column 5 of row 25, so u is 5 * 12 / 120 = 0.5 and v is
    // 25 * 32 / 64 = 12.5.
    EXPECT_FLOAT_EQ(quad(label, 0).tl.texCoords.u, 0.5f);
    EXPECT_FLOAT_EQ(quad(label, 0).tl.texCoords.v, 12.5f);

    // A shorter text draws fewer quads; the atlas keeps its count.
    label->setString("12345");
    label->setString("9");
    EXPECT_EQ(label->getQuadsToDraw(), 1);
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 5);
    EXPECT_EQ(label->getContentSize(), Size(12.0f, 32.0f));

    label->setTag(7);
    label->setString("12");
    EXPECT_EQ(label->getDescription(), "<LabelAtlas | Tag = 7, Label = '12'>");
}

TEST_F(LabelAtlasTest, ColourAndOpacity)
{
    LabelAtlas* label = LabelAtlas::create("1", image("digits.png", 120, 32), 12, 32, 48);
    ASSERT_NE(label, nullptr);
    label->setOpacityModifyRGB(true);
    label->setColor(Color3B(200, 100, 50));
    label->setOpacity(128);
    EXPECT_EQ(label->getColor(), Color3B(200, 100, 50));
    // 200 * 128 / 255 is 100.4, cut to 100. The quad scales that again to 50, and its blue goes
    // from 25 to 12.5, cut to 12.
    EXPECT_EQ(label->getDisplayedColor(), Color3B(100, 50, 25));
    // The quads take the displayed colour, premultiplied once more.
    EXPECT_EQ(quad(label, 0).tl.colors, Color4B(50, 25, 12, 128));

    label->setOpacityModifyRGB(false);
    label->setColor(Color3B(200, 100, 50));
    EXPECT_EQ(label->getDisplayedColor(), Color3B(200, 100, 50));
    // With the flag off neither step scales the colour, and the opacity shows only in alpha.
    EXPECT_EQ(quad(label, 0).tl.colors, Color4B(200, 100, 50, 128));
}

TEST_F(LabelAtlasTest, CellsWithoutAreaFailInsteadOfDividingByZero)
{
    const std::string digits = image("digits.png", 120, 32);
    // Naming std::pair in the first element gives the list its element type; the other braces
    // follow it.
    for (const auto& [w, h] : {std::pair{0, 32}, {12, 0}, {-12, 32}, {12, -1}}) {
        EXPECT_EQ(LabelAtlas::create("12", digits, w, h, 48), nullptr) << w << " x " << h;
        EXPECT_EQ(AtlasNode::create(digits, w, h, 4), nullptr) << w << " x " << h;
    }
    EXPECT_EQ(LabelAtlas::create("12", folder / "missing.png", 12, 32, 48), nullptr);

    // The items go in as raw XML, so a case can leave out a key; the image name and first
    // character stay the same.
    const auto plist = [&](const std::string& name, const std::string& items) {
        return folder.write(name, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                  "<key>textureFilename</key><string>digits.png</string>" +
                                      items + "<key>firstChar</key><integer>48</integer></dict></plist>\n");
    };
    LabelAtlas* fromPlist =
        LabelAtlas::create("42", plist("digits.plist", "<key>itemWidth</key><integer>12</integer>"
                                                       "<key>itemHeight</key><integer>32</integer>"));
    ASSERT_NE(fromPlist, nullptr);
    EXPECT_EQ(fromPlist->getMapStartChar(), 48);
    EXPECT_EQ(fromPlist->getContentSize(), Size(24.0f, 32.0f));
    EXPECT_FLOAT_EQ(quad(fromPlist, 0).tl.texCoords.u, 0.4f);
    EXPECT_EQ(LabelAtlas::create("42", plist("nowidth.plist", "<key>itemHeight</key><integer>32</integer>")), nullptr);

    AtlasNode* node = AtlasNode::create(digits, 12, 32, 4);
    ASSERT_NE(node, nullptr);
    // The count given to create is both the atlas's capacity and the number of quads to draw.
    EXPECT_EQ(node->getQuadsToDraw(), 4);
    EXPECT_EQ(node->getTextureAtlas()->getCapacity(), 4);
    EXPECT_EQ(node->getTexture(), node->getTextureAtlas()->getTexture());
}

} // namespace
