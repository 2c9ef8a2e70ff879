/*
 * Checks how NinePatchImageParser turns opaque marker pixels along a frame's border into margins,
 * and those margins into a cap inset. Test images are drawn as rows of characters, which
 * markedImage converts to pixels, so each expected number can be counted off the text. Margins are
 * in pixels, while cap insets are divided by the Director's content scale factor, which is why
 * that test holds a DirectorGuard.
 */
#include "../base/DirectorStage.h"

#include "2d/NinePatchImageParser.h"
#include "renderer/Image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kite::test {

namespace {

// An RGBA8888 image from rows of '#' (opaque) and '.' (transparent).
Image* markedImage(const std::vector<std::string>& rows)
{
    // The first row sets the width, so every row must have the same length or the pixel data would
    // not fit the image.
    const int width = static_cast<int>(rows[0].size());
    const int height = static_cast<int>(rows.size());
    std::vector<uint8_t> rgba;
    for (const std::string& row : rows) {
        for (char pixel : row) {
            const uint8_t alpha = pixel == '#' ? 255 : 0;
            rgba.insert(rgba.end(), {alpha, alpha, alpha, alpha});
        }
    }
    auto* image = new Image;
    EXPECT_TRUE(image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), width, height, 8, true));
    // The caller owns the image and has to release it.
    return image;
}

struct MarginCase {
    const char* name;
    std::vector<std::string> rows;
    Rect frame;
    bool rotated;
    NinePatchImageParser::Margin horizontal;
    NinePatchImageParser::Margin vertical;
};

TEST(NinePatchImageParserTest, ReadsTheMarkersOfTheBorder)
{
    // A margin starts at the first opaque pixel and ends just past the last: ".##.." gives 1 and
    // 3. An end of 0 means that no transparent pixel closed the run, and a frame that does not fit
    // the image gives zeros throughout.
    const MarginCase cases[] = {
        {"whole 5 × 5", {".##..", "#....", ".....", ".....", "....."}, Rect(0, 0, 5, 5), false, {1, 3}, {1, 2}},
        // The pixel read after the frame is opaque too: the run never ends.
        {"run to the edge", {".####", "#....", "....."}, Rect(0, 0, 3, 3), false, {1, 0}, {1, 2}},
        // Down to the image's last row: the pixel past it counts as transparent.
        {"column to the bottom", {".#...", "#....", "#....", "#...."}, Rect(0, 0, 5, 4), false, {1, 2}, {1, 4}},
        // Stored rotated: the rows' markers run down the frame's last column.
        {"rotated", {"..#..", "...#.", "...#.", "....."}, Rect(1, 0, 4, 3), true, {1, 2}, {1, 3}},
        {"frame past the image", {"..", ".."}, Rect(1, 1, 6, 6), false, {0, 0}, {0, 0}},
    };
    for (const MarginCase& c : cases) {
        SCOPED_TRACE(c.name);
        Image* image = markedImage(c.rows);
        const NinePatchImageParser parser(image, c.frame, c.rotated);
        const auto horizontal = parser.parseHorizontalMargin();
        const auto vertical = parser.parseVerticalMargin();
        EXPECT_FLOAT_EQ(horizontal.start, c.horizontal.start);
        EXPECT_FLOAT_EQ(horizontal.end, c.horizontal.end);
        EXPECT_FLOAT_EQ(vertical.start, c.vertical.start);
        EXPECT_FLOAT_EQ(vertical.end, c.vertical.end);
        image->release();
    }
}

TEST(NinePatchImageParserTest, CapInsetsAreInPoints)
{
    DirectorGuard guard;
    Image* image = markedImage({".##..", "#....", ".....", ".....", "....."});
    // The margins 1 to 3 and 1 to 2 become origin (1, 1) and size (3 - 1, 2 - 1); at scale factor
    // 2 each number is halved.
    EXPECT_EQ(NinePatchImageParser(image).parseCapInset(), Rect(1, 1, 2, 1));
    Director::getInstance()->setContentScaleFactor(2.0f);
    EXPECT_EQ(NinePatchImageParser(image).parseCapInset(), Rect(0.5f, 0.5f, 1, 0.5f));

    NinePatchImageParser parser;
    // A parser that has no image yet gives an empty rectangle.
    EXPECT_EQ(parser.parseCapInset(), Rect());
    image->release();
    image = markedImage({"..#..", "...#.", "...#.", "....."});
    parser.setSpriteFrameInfo(image, Rect(1, 0, 4, 3), true);
    EXPECT_EQ(parser.getFrameWidth(), 3);
    EXPECT_EQ(parser.getFrameHeight(), 4);
    Director::getInstance()->setContentScaleFactor(1.0f);
    // (y2, stored height − x2, y2 − y1, x2 − x1)
    EXPECT_EQ(parser.parseCapInset(), Rect(3, 1, 2, 1));
    image->release();
}

TEST(NinePatchImageParserTest, OnlyNamesEndingInTheSuffixAreNinePatches)
{
    EXPECT_TRUE(NinePatchImageParser::isNinePatchImage("button.9.png"));
    EXPECT_TRUE(NinePatchImageParser::isNinePatchImage("a.9.png"));
    // The suffix alone is refused, since a name has to come before it; the next check shows that
    // case matters.
    EXPECT_FALSE(NinePatchImageParser::isNinePatchImage(".9.png"));
    EXPECT_FALSE(NinePatchImageParser::isNinePatchImage("button.9.PNG"));
    EXPECT_FALSE(NinePatchImageParser::isNinePatchImage("button.png"));
}

} // namespace

} // namespace kite::test
