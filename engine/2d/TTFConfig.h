#pragma once

#include <cstdint>
#include <string>

namespace kite {

// Which glyphs a TrueType atlas prepares when it is created.
enum class GlyphCollection : int32_t { DYNAMIC = 0, BASIC_LATIN = 1, LATIN1 = 2, CUSTOM = 3 };

// How a TrueType label's glyphs are made: the font file, the size and the
// style switches. Labels with equal configurations can share one atlas.
struct TTFConfig {
    std::string fontFilePath;
    float fontSize = 12.0f;
    GlyphCollection glyphs = GlyphCollection::DYNAMIC;
    // The glyphs of the CUSTOM collection, in UTF-8.
    std::string customGlyphs;
    bool distanceFieldEnabled = false;
    int outlineSize = 0;
    bool italics = false;
    bool bold = false;
    bool underline = false;
    bool strikethrough = false;

    bool operator==(const TTFConfig&) const = default;
};

} // namespace kite
