/*
 * Renders text into four-byte-per-pixel bitmaps and checks their size, ink and colour bytes.
 * Styles come from one helper that always names the same font, so differences between two bitmaps
 * come from the text or the other style values. No stored images are used: tests compare one
 * rendering with another or measure where the ink falls, reading the alpha byte of each pixel.
 */
#include "appkit/TextBitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using appkit::TextBitmap;
using appkit::TextStyle;

// A box side left at 0 sets no fixed size on that axis. The alignment test below uses 0x11 for
// left, 0x12 for right and 0x13 for centre.
TextStyle styleOf(int size, float boxWidth = 0, float boxHeight = 0, int alignment = 0x11)
{
    TextStyle style;
    style.fontName = "fonts/NoSuchFont.ttf";
    style.fontSize = size;
    style.boxWidth = boxWidth;
    style.boxHeight = boxHeight;
    style.alignment = alignment;
    return style;
}

// Columns with any ink, as [first, last]; {-1, -1} for a blank bitmap.
std::pair<int, int> inkedColumnSpan(const TextBitmap& bitmap)
{
    int first = -1;
    int last = -1;
    for (int x = 0; x < bitmap.width; ++x) {
        for (int y = 0; y < bitmap.height; ++y) {
            // Rows are stored one after another, with alpha as the fourth byte. In a bitmap 10
            // wide, the alpha of x 3, y 2 is at (2 * 10 + 3) * 4 + 3 = 95.
            if (bitmap.pixels[(static_cast<size_t>(y) * bitmap.width + x) * 4 + 3] != 0) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

// Premultiplied colour can't exceed its alpha: red 200 at alpha 128 is stored as about 100, while
// an unscaled 200 would fail here.
bool isPremultiplied(const TextBitmap& bitmap)
{
    for (size_t i = 0; i < bitmap.pixels.size(); i += 4) {
        const uint8_t alpha = bitmap.pixels[i + 3];
        if (bitmap.pixels[i] > alpha || bitmap.pixels[i + 1] > alpha || bitmap.pixels[i + 2] > alpha) {
            return false;
        }
    }
    return true;
}

TEST(TextBitmapTest, LatinAndJapaneseTextGiveInkedPremultipliedBitmaps)
{
    for (const std::string text : {"Hello", "スペクトラム解析"}) {
        SCOPED_TRACE(text);
        TextBitmap bitmap;
        TextStyle style = styleOf(24);
        style.red = 200;
        style.alpha = 128;
        ASSERT_TRUE(appkit::renderTextToBitmap(text, style, bitmap));
        EXPECT_GT(bitmap.width, 24);
        EXPECT_GE(bitmap.height, 24);
        ASSERT_EQ(bitmap.pixels.size(), static_cast<size_t>(bitmap.width) * bitmap.height * 4);
        EXPECT_NE(inkedColumnSpan(bitmap).first, -1);
        EXPECT_TRUE(isPremultiplied(bitmap));
        // The search starts at the first alpha but visits colour bytes too. The limit still holds
        // for them, as premultiplied colour is no larger than alpha.
        EXPECT_LE(*std::max_element(bitmap.pixels.begin() + 3, bitmap.pixels.end()), 128);
    }
}

TEST(TextBitmapTest, JapaneseCharactersGetTheirOwnGlyphs)
{
    // A font without them would draw the same missing-glyph box for both.
    TextBitmap first;
    TextBitmap second;
    ASSERT_TRUE(appkit::renderTextToBitmap("解", styleOf(32), first));
    ASSERT_TRUE(appkit::renderTextToBitmap("析", styleOf(32), second));
    EXPECT_NE(first.pixels, second.pixels);
}

TEST(TextBitmapTest, NothingToDrawFails)
{
    TextBitmap bitmap;
    // A marker value, so the last check can tell that none of the three failed calls wrote to the
    // bitmap.
    bitmap.width = 7;
    EXPECT_FALSE(appkit::renderTextToBitmap("", styleOf(20), bitmap));
    EXPECT_FALSE(appkit::renderTextToBitmap("\xff\xfe", styleOf(20), bitmap)) << "ill-formed UTF-8";
    EXPECT_FALSE(appkit::renderTextToBitmap("Hello", styleOf(0), bitmap));
    EXPECT_EQ(bitmap.width, 7) << "a failure leaves the bitmap alone";
}

TEST(TextBitmapTest, FixedWidthWrapsAndGrowsHeight)
{
    TextBitmap one;
    TextBitmap wrapped;
    ASSERT_TRUE(appkit::renderTextToBitmap("word", styleOf(20), one));
    ASSERT_TRUE(appkit::renderTextToBitmap("word word word word word word", styleOf(20, 200), wrapped));
    EXPECT_EQ(wrapped.width, 200);
    EXPECT_GE(wrapped.height, 2 * one.height);
    // No remainder means that the height is a whole number of lines, each as tall as the single
    // word.
    EXPECT_EQ(wrapped.height % one.height, 0);
}

TEST(TextBitmapTest, HorizontalAlignmentPlacesTheSpareWidth)
{
    TextBitmap left;
    TextBitmap right;
    TextBitmap centre;
    ASSERT_TRUE(appkit::renderTextToBitmap("Hi", styleOf(20, 300, 0, 0x11), left));
    ASSERT_TRUE(appkit::renderTextToBitmap("Hi", styleOf(20, 300, 0, 0x12), right));
    ASSERT_TRUE(appkit::renderTextToBitmap("Hi", styleOf(20, 300, 0, 0x13), centre));
    const auto [leftFirst, leftLast] = inkedColumnSpan(left);
    const auto [rightFirst, rightLast] = inkedColumnSpan(right);
    const auto [centreFirst, centreLast] = inkedColumnSpan(centre);
    EXPECT_LT(leftFirst, 5);
    EXPECT_GT(rightLast, 290);
    // The middle of the 300 pixel box is 150. The slack allows for the uneven blank margins around
    // the first and last glyphs.
    EXPECT_NEAR((centreFirst + centreLast) / 2.0, 150.0, 6.0);
    EXPECT_EQ(rightLast - rightFirst, leftLast - leftFirst);
}

TEST(TextBitmapTest, ShrinkFitsTheBoxOrFails)
{
    TextBitmap natural;
    // The unconstrained size is measured first, so that the boxes below are too narrow or roomy
    // whatever the font's widths are.
    ASSERT_TRUE(appkit::renderTextToBitmap("Spectrum", styleOf(40), natural));

    TextStyle shrink = styleOf(40, static_cast<float>(natural.width) / 2, 40);
    shrink.overflow = 2;
    // With wrapping off the text can't move to a second line, so it has to get smaller to fit half
    // its width.
    shrink.wrap = false;
    TextBitmap fitted;
    ASSERT_TRUE(appkit::renderTextToBitmap("Spectrum", shrink, fitted));
    // Integer division drops the fraction of an odd width: 151 gives a box of 75.5 and an expected
    // bitmap of 75.
    EXPECT_EQ(fitted.width, natural.width / 2);
    const auto [first, last] = inkedColumnSpan(fitted);
    EXPECT_LE(last, fitted.width - 1);
    EXPECT_LT(last - first, natural.width / 2);

    TextStyle roomy = styleOf(40, static_cast<float>(natural.width) + 10, 100);
    roomy.overflow = 2;
    TextBitmap same;
    ASSERT_TRUE(appkit::renderTextToBitmap("Spectrum", roomy, same));
    // Ink spans are compared instead of whole bitmaps, because the larger box adds blank space
    // around the same glyphs.
    EXPECT_EQ(inkedColumnSpan(same).second - inkedColumnSpan(same).first,
              inkedColumnSpan(natural).second - inkedColumnSpan(natural).first)
        << "text that fits keeps its size";
}

} // namespace
