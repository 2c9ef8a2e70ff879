/*
 * Lays out UTF-8 text with FreeType glyphs and paints it into a four-channel bitmap with
 * premultiplied colour. A Layout pairs each character with a glyph and splits the text into lines,
 * measure sizes the resulting block, and renderTextToBitmap picks the font size, aligns the block
 * in its box and draws glyph by glyph. The glyphs refer to faces obtained from a FontChain, so the
 * chain used for measuring must stay open until drawing ends. measureTextLine uses the same layout
 * data without breaking lines.
 */
#include "appkit/TextBitmap.h"

#include "appkit/TextFonts.h"
#include "appkit/UnicodeText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace appkit {

namespace {

constexpr float kUnlimited = std::numeric_limits<float>::max();

// Scripts written without spaces may break between any two characters.
bool breaksAnywhere(char32_t c)
{
    return c >= 0x2E80;
}

// A glyph is kept as a face and index, not as pixels, and is loaded again when drawn. The advance
// is in whole pixels.
struct Glyph {
    FT_Face face;
    FT_UInt index;
    int advance;
};

// While lines() fills a line, width includes the trailing spaces; they are subtracted once all
// lines are built.
struct Line {
    std::vector<Glyph> glyphs;
    int width = 0;
    int trailingSpace = 0;
};

class Layout {
public:
    Layout(FontChain& fonts, const std::u32string& text) : _fonts(fonts)
    {
        for (char32_t c : text) {
            FT_UInt index = 0;
            FT_Face face = _fonts.faceFor(c, index);
            int advance = 0;
            // A newline, or a glyph that fails to load, keeps its place with an advance of 0, so
            // _chars and _glyphs always share the same indices.
            if (c != U'\n' && FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0) {
                // Advances are in 64ths of a pixel, and adding 32 rounds to the nearest: 620 gives
                // 652 >> 6 = 10.
                advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
            }
            _chars.push_back(c);
            _glyphs.push_back({face, index, advance});
        }
    }

    // Breaks the text into lines no wider than maxWidth where it can: after
    // spaces, around characters of scripts without spaces, and inside a word
    // only when the word alone is too wide.
    std::vector<Line> lines(float maxWidth) const
    {
        // There is at least one line, and each newline opens another, so a newline at the end adds
        // an empty line that counts towards the height.
        std::vector<Line> lines(1);
        size_t i = 0;
        while (i < _chars.size()) {
            if (_chars[i] == U'\n') {
                lines.emplace_back();
                ++i;
                continue;
            }
            const size_t end = segmentEnd(i);
            int inked = 0; // the segment's width without its trailing spaces
            int total = 0;
            for (size_t k = i; k < end; ++k) {
                total += _glyphs[k].advance;
                if (_chars[k] != U' ') {
                    inked = total;
                }
            }
            Line* line = &lines.back();
            // Trailing spaces are left out of this test. With a limit of 100, a line at 60 still
            // takes a word of 40 followed by a space of 5, and its final width is 100.
            if (!line->glyphs.empty() && static_cast<float>(line->width + inked) > maxWidth) {
                lines.emplace_back();
                line = &lines.back();
            }
            for (size_t k = i; k < end; ++k) {
                const bool overflows = static_cast<float>(line->width + _glyphs[k].advance) > maxWidth;
                // Breaks inside a word only when the word is wider than a line, since a shorter
                // one was given room above. The check for an empty line keeps a glyph wider than
                // the limit from leaving a blank line before it.
                if (!line->glyphs.empty() && overflows && _chars[k] != U' ') {
                    lines.emplace_back();
                    line = &lines.back();
                }
                line->glyphs.push_back(_glyphs[k]);
                line->width += _glyphs[k].advance;
                line->trailingSpace = _chars[k] == U' ' ? line->trailingSpace + _glyphs[k].advance : 0;
            }
            i = end;
        }
        for (Line& line : lines) {
            // Spaces at the end of a line take no room.
            line.width -= line.trailingSpace;
        }
        return lines;
    }

    // The sum for the whole text on one line. Trailing spaces count here, unlike in the widths
    // from lines().
    int advance() const
    {
        int total = 0;
        for (const Glyph& glyph : _glyphs) {
            total += glyph.advance;
        }
        return total;
    }

private:
    // One past the last character of the segment starting at i: a word with
    // its trailing spaces, or one character of a script without spaces.
    size_t segmentEnd(size_t i) const
    {
        size_t k = i;
        if (breaksAnywhere(_chars[k])) {
            ++k;
        } else {
            while (k < _chars.size() && _chars[k] != U' ' && _chars[k] != U'\n' && !breaksAnywhere(_chars[k])) {
                ++k;
            }
        }
        // When i is at a space, the word part is empty and this loop takes the spaces. Since
        // lines() handles newlines itself, a segment has at least one character and its loop
        // always moves forward.
        while (k < _chars.size() && _chars[k] == U' ') {
            ++k;
        }
        return k;
    }

    FontChain& _fonts;
    std::u32string _chars;
    std::vector<Glyph> _glyphs;
};

struct Measured {
    std::vector<Line> lines;
    float width = 0;
    float height = 0;
};

Measured measure(FontChain& fonts, const std::u32string& text, float maxWidth)
{
    Measured measured;
    // The lines hold their own copies of the glyphs, so the temporary Layout can go.
    measured.lines = Layout(fonts, text).lines(maxWidth);
    for (const Line& line : measured.lines) {
        measured.width = std::max(measured.width, static_cast<float>(line.width));
    }
    measured.height = static_cast<float>(fonts.lineHeight() * static_cast<int>(measured.lines.size()));
    return measured;
}

// A box side of 0 or less sets no limit in that direction.
bool fits(const Measured& measured, float boxWidth, float boxHeight)
{
    return (boxWidth <= 0 || measured.width <= boxWidth) && (boxHeight <= 0 || measured.height <= boxHeight);
}

// Over-composites one glyph's coverage in the style's colour.
void drawGlyph(TextBitmap& bitmap, const FT_Bitmap& coverage, int left, int top, const TextStyle& style)
{
    for (unsigned row = 0; row < coverage.rows; ++row) {
        const int y = top + static_cast<int>(row);
        if (y < 0 || y >= bitmap.height) {
            continue;
        }
        for (unsigned column = 0; column < coverage.width; ++column) {
            const int x = left + static_cast<int>(column);
            if (x < 0 || x >= bitmap.width) {
                continue;
            }
            const unsigned value = coverage.buffer[row * static_cast<unsigned>(coverage.pitch) + column];
            // Coverage scales the alpha, and the colour is then multiplied by the result: coverage
            // 128 with alpha 255 and red 200 gives a = 128 and red 200 * 128 / 255 = 100.
            const unsigned a = value * style.alpha / 255;
            uint8_t* pixel = &bitmap.pixels[(static_cast<size_t>(y) * bitmap.width + x) * 4];
            const uint8_t source[4] = {static_cast<uint8_t>(style.red * a / 255),
                                       static_cast<uint8_t>(style.green * a / 255),
                                       static_cast<uint8_t>(style.blue * a / 255), static_cast<uint8_t>(a)};
            for (int k = 0; k < 4; ++k) {
                // Blends over what is there, so overlapping glyphs do not erase each other. With
                // components up to 255 the sum stays in a byte, since the source is at most a and
                // the rest at most 255 - a.
                pixel[k] = static_cast<uint8_t>(source[k] + pixel[k] * (255 - a) / 255);
            }
        }
    }
}

} // namespace

bool renderTextToBitmap(const std::string& text, const TextStyle& style, TextBitmap& bitmap)
{
    std::u32string characters;
    if (text.empty() || !decodeUTF8(text, characters)) {
        return false;
    }
    // Box sides are cut to whole pixels first, so a side of 0.5 becomes 0 and counts as no limit.
    const float boxWidth = std::trunc(style.boxWidth);
    const float boxHeight = std::trunc(style.boxHeight);
    const float wrapWidth = boxWidth > 0 ? boxWidth : kUnlimited;

    std::unique_ptr<FontChain> fonts;
    Measured measured;
    if (style.overflow == 2) {
        // Shrink: the text's own size first, then one pixel smaller each time.
        for (int size = style.fontSize; size > 0; --size) {
            fonts = FontChain::open(style.fontName, size);
            if (!fonts) {
                return false;
            }
            // Without wrapping, lines break only at newlines and the size has to shrink until the
            // longest one fits. The old measurement refers to the previous chain's faces, so it is
            // replaced before anything reads it.
            measured = measure(*fonts, characters, style.wrap ? wrapWidth : kUnlimited);
            if (fits(measured, boxWidth, boxHeight)) {
                break;
            }
            // Even the smallest size does not fit, so nothing is drawn.
            if (size == 1) {
                return false;
            }
        }
    } else {
        fonts = FontChain::open(style.fontName, style.fontSize);
        if (!fonts) {
            return false;
        }
        // Only overflow 1 without wrapping lets lines run past the box; other values here wrap at
        // the box width whatever style.wrap says.
        const bool unlimitedWidth = style.overflow == 1 && !style.wrap;
        measured = measure(*fonts, characters, unlimitedWidth ? kUnlimited : wrapWidth);
        measured.width = std::ceil(measured.width);
        measured.height = std::ceil(measured.height);
    }
    if (!fonts || measured.width <= 0 || measured.height <= 0) {
        return false;
    }

    const int width = static_cast<int>(boxWidth > 0 ? boxWidth : measured.width);
    const int height = static_cast<int>(boxHeight > 0 ? boxHeight : measured.height);
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767) {
        return false;
    }
    // The low four bits align horizontally and the next four vertically: 2 means the right or
    // bottom edge, 3 the centre, anything else the left or top. So 0x32 is right-aligned and
    // vertically centred.
    const int horizontal = style.alignment & 0x0F;
    const int vertical = (style.alignment >> 4) & 0x0F;
    // Negative when the text is larger than the box: 140 pixels centred in 100 start at -20, and
    // drawGlyph clips both sides.
    const float spareWidth = static_cast<float>(width) - measured.width;
    const float spareHeight = static_cast<float>(height) - measured.height;
    const float blockX = horizontal == 2 ? spareWidth : horizontal == 3 ? spareWidth / 2 : 0;
    const float blockY = vertical == 2 ? spareHeight : vertical == 3 ? spareHeight / 2 : 0;

    TextBitmap out;
    out.width = width;
    out.height = height;
    out.pixels.assign(static_cast<size_t>(width) * height * 4, 0);
    int baseline = static_cast<int>(std::floor(blockY)) + fonts->ascent();
    for (const Line& line : measured.lines) {
        // Lines are aligned within the block as the block is within the box. Centring a line of 80
        // in a block of 120 and a box of 200 starts it at 40 + 20 = 60.
        const float spare = measured.width - static_cast<float>(line.width);
        float penX = blockX + (horizontal == 2 ? spare : horizontal == 3 ? spare / 2 : 0);
        for (const Glyph& glyph : line.glyphs) {
            if (FT_Load_Glyph(glyph.face, glyph.index, FT_LOAD_RENDER) == 0) {
                const FT_GlyphSlot slot = glyph.face->glyph;
                // bitmap_top counts upwards from the baseline while rows count downwards, hence
                // the subtraction. The slot is reused by the next load on this face, so the glyph
                // is drawn at once.
                drawGlyph(out, slot->bitmap, static_cast<int>(std::floor(penX)) + slot->bitmap_left,
                          baseline - slot->bitmap_top, style);
            }
            penX += static_cast<float>(glyph.advance);
        }
        baseline += fonts->lineHeight();
    }
    // Assigned only on success, so a failed call leaves the caller's bitmap as it was.
    bitmap = std::move(out);
    return true;
}

bool measureTextLine(const std::string& text, const TextStyle& style, LineMetrics& metrics)
{
    std::u32string characters;
    if (!decodeUTF8(text, characters)) {
        return false;
    }
    std::unique_ptr<FontChain> fonts = FontChain::open(style.fontName, style.fontSize);
    if (!fonts) {
        return false;
    }
    // Newlines have no advance and start no new line here, so the text is measured as a single
    // run.
    metrics.advance = Layout(*fonts, characters).advance();
    metrics.lineHeight = fonts->lineHeight();
    return true;
}

} // namespace appkit
