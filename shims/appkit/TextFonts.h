#pragma once

// The fonts behind system-font text: the named font first, then
// fontconfig's fallbacks for the characters it lacks.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <string>
#include <vector>

namespace appkit {

// True when fontconfig has a scalable font of exactly that family.
bool isFontFamilyInstalled(const std::string& family);

class FontChain {
public:
    // Null when fontconfig or FreeType finds no font at all.
    static std::unique_ptr<FontChain> open(const std::string& fontName, int pixelSize);
    ~FontChain();

    FontChain(const FontChain&) = delete;
    FontChain& operator=(const FontChain&) = delete;

    // The face that has the character (the first face when none has it),
    // and its glyph index.
    FT_Face faceFor(char32_t character, FT_UInt& glyph);
    // The first face's line height, ascent and descent, in pixels.
    int lineHeight() const { return _lineHeight; }
    int ascent() const { return _ascent; }

private:
    FontChain() = default;
    FT_Face faceAt(size_t index);

    FT_Library _library = nullptr;
    int _pixelSize = 0;
    std::vector<std::string> _files;
    std::vector<FT_Face> _faces; // opened on first use, null until then
    int _lineHeight = 0;
    int _ascent = 0;
};

} // namespace appkit
