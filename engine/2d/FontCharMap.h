#pragma once

#include "2d/Font.h"

#include <string>

namespace kite {

class Texture2D;

// A font whose letters fill one image in a grid of equal cells, row by
// row, from a first character code. Its atlas has the image as page 0.
class FontCharMap : public Font {
public:
    // Each creator gives null when the image cannot be had or a cell has no
    // area. From a property list with "textureFilename", "itemWidth",
    // "itemHeight" and "firstChar":
    static FontCharMap* create(const std::string& plistFile);
    static FontCharMap* create(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    static FontCharMap* create(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

    FontAtlas* createFontAtlas() override;
    // No kerning: always null.
    int* getHorizontalKerningForTextUTF32(const std::u32string& text, int& outNumLetters) const override;

private:
    FontCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);

    Texture2D* _texture; // not retained: the texture cache or the creator keeps it
    int _mapStartChar;
    int _itemWidth;
    int _itemHeight;
};

} // namespace kite
