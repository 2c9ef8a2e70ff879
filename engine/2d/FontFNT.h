#pragma once

#include "2d/Font.h"
#include "base/Vec2.h"

#include <string>

namespace kite {

class BMFontConfiguration;

// A pre-rendered bitmap font: a .fnt description and its page image. Its
// atlas is complete when made, with the image as page 0. Descriptions are
// parsed once per file name and cached.
class FontFNT : public Font {
public:
    // Null when the description gives nothing or its page image cannot be
    // loaded. The offset is in pixels.
    static FontFNT* create(const std::string& fntFilePath, const Vec2& imageOffset = Vec2::ZERO);
    // Forgets every cached bitmap-font configuration.
    static void purgeCachedData();
    // Parses the file again and reloads its page image.
    static void reloadBMFontResource(const std::string& fntFilePath);

    FontAtlas* createFontAtlas() override;
    int* getHorizontalKerningForTextUTF32(const std::u32string& text, int& outNumLetters) const override;
    int getHorizontalKerningForChars(char32_t firstChar, char32_t secondChar) const;

    void setFontSize(float fontSize) { _fontSize = fontSize; }
    int getOriginalFontSize() const;
    const BMFontConfiguration* getConfiguration() const { return _configuration; }

private:
    FontFNT(BMFontConfiguration* configuration, const Vec2& imageOffset);
    ~FontFNT() override;

    BMFontConfiguration* _configuration;
    Vec2 _imageOffset; // points
    float _fontSize;
};

} // namespace kite
