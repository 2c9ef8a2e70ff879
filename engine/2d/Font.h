#pragma once

#include "base/Ref.h"

#include <string>

namespace kite {

class FontAtlas;

// A source of letters: TrueType, bitmap or character-map. A font makes the
// atlas its letters are drawn from and answers kerning for a text.
class Font : public Ref {
public:
    // The font's atlas; the caller receives the creation reference.
    virtual FontAtlas* createFontAtlas() = 0;
    // Kerning in pixels between each letter and the one before it (element
    // 0 is 0), allocated with new[] for the caller; null when there is none.
    virtual int* getHorizontalKerningForTextUTF32(const std::u32string& text, int& outNumLetters) const = 0;
    // Line height in pixels.
    virtual int getFontMaxHeight() const { return 0; }
};

} // namespace kite
