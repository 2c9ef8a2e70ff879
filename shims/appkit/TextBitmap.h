#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace appkit {

// How a text is drawn into a bitmap with a system font.
struct TextStyle {
    // A family name or a font file path; a path is looked up by its file
    // name without extension. Unknown names fall back to the system font.
    std::string fontName;
    int fontSize = 0;   // pixels
    float boxWidth = 0; // 0: the text decides
    float boxHeight = 0;
    uint8_t red = 255, green = 255, blue = 255, alpha = 255;
    bool wrap = true;
    // 0 none, 1 clamp, 2 shrink to fit the box, 3 grow height.
    int overflow = 0;
    // (vertical << 4) | horizontal; horizontal 1 left, 2 right, 3 centre;
    // vertical 1 top, 2 bottom, 3 centre.
    int alignment = 0x11;
};

struct TextBitmap {
    int width = 0;
    int height = 0;
    // Premultiplied RGBA, top row first.
    std::vector<uint8_t> pixels;
};

// Draws the UTF-8 text; false (and the bitmap untouched) for an empty or
// ill-formed text, no usable font, nothing to measure, or a shrink that
// cannot fit.
bool renderTextToBitmap(const std::string& text, const TextStyle& style, TextBitmap& bitmap);

// The pen advance of the text on one line, spaces included (where a caret
// after it stands), and the font's line height, in pixels; false for
// ill-formed text or no usable font. An empty text measures 0 wide.
struct LineMetrics {
    int advance = 0;
    int lineHeight = 0;
};
bool measureTextLine(const std::string& text, const TextStyle& style, LineMetrics& metrics);

} // namespace appkit
