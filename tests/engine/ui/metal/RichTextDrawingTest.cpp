/*
 * Lays out one rich text from XML markup and draws it, checking first where the widget placed its
 * child nodes and then whether the right colours appear inside the boxes those nodes report. The
 * markup's image is a file made for the test, found through a search path that SetUp adds and
 * TearDown takes away again. Sampling by the nodes' own boxes keeps the pixel checks free of fixed
 * font measurements.
 */
#include "../../../support/KeptSearchPaths.h"
#include "../../2d/metal/NodeDrawing.h"

#include "../TestImages.h"

#include "2d/FontAtlasCache.h"
#include "2d/FontFreeType.h"
#include "2d/Label.h"
#include "2d/Sprite.h"
#include "platform/FileUtils.h"
#include "renderer/TextureCache.h"
#include "ui/RichText.h"

#include <optional>

namespace kite::test {

namespace {

// An absolute folder, so the fonts are not looked up on the search paths; the machine must have
// the DejaVu fonts installed here.
const std::string kFonts = "/usr/share/fonts/truetype/dejavu/";

// Rich text drawn on the GPU into a 256 x 96 strip over opaque black.
class RichTextDrawingTest : public NodeDrawingOf<256, 96> {
protected:
    void SetUp() override
    {
        NodeDrawingOf::SetUp();
        // Constructed before the images' folder is added, so that it starts from the paths without
        // it. The folder then goes to the front of the list, and a plain "blue.png" is looked for
        // there first.
        keptPaths.emplace();
        FileUtils::getInstance()->addSearchPath(images.folder / "", true);
    }
    void TearDown() override
    {
        // The order matters: the nodes go before the atlases their labels draw from, and the
        // atlases before FreeType, whose faces they use. The cached file lookups are purged too,
        // or a later test could be given a path into this test's folder.
        pool.clear();
        keptPaths.reset();
        FileUtils::getInstance()->purgeCachedEntries();
        FontAtlasCache::purgeCachedData();
        FontFreeType::shutdownFreeType();
        Director::getInstance()->getTextureCache()->removeAllTextures();
        NodeDrawingOf::TearDown();
    }

    // Pixels in the rectangle (bottom-left origin) that are near the colour.
    static int count(const std::vector<unsigned char>& image, int x0, int y0, int x1, int y1, const Pixel& color)
    {
        int found = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const Pixel p = at(image, x, y);
                // Adds 1 for a match and 0 otherwise; alpha is not compared. Against a full 255 a
                // channel of 200 still counts (55 off) but 190 does not (65 off), which leaves out
                // the fainter edge pixels of letters.
                found +=
                    std::abs(p[0] - color[0]) < 60 && std::abs(p[1] - color[1]) < 60 && std::abs(p[2] - color[2]) < 60;
            }
        }
        return found;
    }

    TestImages images;
    // Optional, so that SetUp and TearDown decide when it lives rather than the fixture's
    // construction.
    std::optional<KeptSearchPaths> keptPaths;
};

TEST_F(RichTextDrawingTest, MarkupOfMixedFontsColoursAndAnImageDrawsEachRunInPlace)
{
    images.solid("blue.png", 16, 16, "(0, 0, 255, 255)");
    const std::string markup = "<font face=\"" + kFonts +
                               "DejaVuSans.ttf\" size=\"20\" color=\"#ff0000\">Red </font>"
                               "<font face=\"" +
                               kFonts +
                               "DejaVuSerif-Bold.ttf\" size=\"30\" color=\"#00ff00\">Green</font>"
                               "<img src=\"blue.png\"/><br/>"
                               "<font face=\"" +
                               kFonts +
                               "DejaVuSansMono.ttf\" size=\"18\" color=\"#ffff00\"><u>mono</u>"
                               "<i> yellow</i></font>";
    ui::RichText* widget = ui::RichText::createWithXML(markup);
    ASSERT_NE(widget, nullptr);
    // Makes the widget use the size set next, and so a width of 256 to lay its rows out in,
    // instead of fitting itself to the content.
    widget->ignoreContentAdaptWithSize(false);
    widget->setContentSize(Size(256, 10));
    widget->setAnchorPoint(Vec2::ZERO);
    widget->setPosition(Vec2(4, 4));
    // The children are read before anything is drawn, so the layout is asked for here and not left
    // to the visit.
    widget->rebuildLayout();

    const Vector<Node*>& placed = widget->getProtectedChildren();
    ASSERT_EQ(placed.size(), 5u) << "Red, Green, the image, mono and yellow";
    Node* red = placed.at(0);
    Node* green = placed.at(1);
    Node* blue = placed.at(2);
    // Index 3 is the underlined "mono"; the line break adds no child of its own.
    Node* yellow = placed.at(4);
    ASSERT_NE(dynamic_cast<Sprite*>(blue), nullptr);
    EXPECT_GT(green->getContentSize().height, red->getContentSize().height) << "the larger font";
    EXPECT_FLOAT_EQ(blue->getPositionX(), red->getContentSize().width + green->getContentSize().width);
    EXPECT_FLOAT_EQ(red->getPositionY(), blue->getPositionY()) << "one row stands on one line";
    EXPECT_LT(yellow->getPositionY(), red->getPositionY()) << "the second row lies below";

    const std::vector<unsigned char> image = drawFrame({widget});
    ASSERT_EQ(image.size(), static_cast<size_t>(kWidth * kHeight * 4));
    savePNG("richtext-mixed-fonts-colours-image", image.data(), kWidth, kHeight);

    // Turns a child's place into drawable pixels as left, bottom, right, top. Adding the two
    // positions is enough because the widget's anchor is its bottom-left corner.
    auto box = [&](Node* node) {
        const Vec2 origin = node->getPosition() + widget->getPosition();
        const Size size = node->getContentSize();
        return std::array<int, 4>{static_cast<int>(origin.x), static_cast<int>(origin.y),
                                  static_cast<int>(origin.x + size.width), static_cast<int>(origin.y + size.height)};
    };
    const auto r = box(red);
    const auto g = box(green);
    const auto y = box(yellow);
    // The minimum counts are low, as letters cover just part of their box. The other run's colour
    // must be absent altogether, which shows that the runs do not overlap.
    EXPECT_GT(count(image, r[0], r[1], r[2], r[3], {255, 0, 0, 255}), 20) << "red letters in the red run";
    EXPECT_EQ(count(image, r[0], r[1], r[2], r[3], {0, 255, 0, 255}), 0);
    EXPECT_GT(count(image, g[0], g[1], g[2], g[3], {0, 255, 0, 255}), 40) << "green letters in the green run";
    EXPECT_EQ(count(image, g[0], g[1], g[2], g[3], {255, 0, 0, 255}), 0);
    EXPECT_GT(count(image, y[0], y[1], y[2], y[3], {255, 255, 0, 255}), 20) << "yellow letters on the second row";
    const Vec2 b = blue->getPosition() + widget->getPosition();
    for (const auto& [dx, dy] : {std::pair{1, 1}, std::pair{8, 8}, std::pair{14, 14}}) {
        EXPECT_TRUE(near(at(image, static_cast<int>(b.x) + dx, static_cast<int>(b.y) + dy), {0, 0, 255, 255}, 0))
            << "the image, unscaled, at +" << dx << ", +" << dy;
    }
    // The image is 16 wide, so +20 is past its right edge, and nothing follows it on the row.
    EXPECT_TRUE(near(at(image, static_cast<int>(b.x) + 20, static_cast<int>(b.y) + 8), {0, 0, 0, 255}, 0))
        << "black right of the image";
}

} // namespace

} // namespace kite::test
