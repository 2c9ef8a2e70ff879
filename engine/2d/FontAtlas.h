#pragma once

#include "base/Ref.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kite {

class Font;
class FontFreeType;
class Texture2D;

// Where one letter lies in its atlas and how it sits against the pen.
struct FontLetterDefinition {
    float U = 0.0f;               // left edge on the page, points
    float V = 0.0f;               // top edge on the page, points
    float width = 0.0f;           // points
    float height = 0.0f;          // points
    float offsetX = 0.0f;         // pixels from the pen to the box's left edge
    float offsetY = 0.0f;         // pixels from the line top (ascender) to the box's top
    int textureID = 0;            // page number
    bool validDefinition = false; // drawn, or at least advances the pen
    int xAdvance = 0;             // pixels
};

// The drawable letters of one font: texture pages and a definition per
// prepared character. Bitmap and character-map atlases are complete when
// made; TrueType atlases grow, rendering new glyphs into 512 x 512 pages.
class FontAtlas : public Ref {
public:
    // The events that say an atlas dropped its pages, in this order; each
    // carries the atlas as user data.
    static const char* const CMD_PURGE_FONTATLAS;
    static const char* const CMD_RESET_FONTATLAS;

    static constexpr int kPageSize = 512;

    explicit FontAtlas(Font& font);
    ~FontAtlas() override;

    // Renders and defines the characters of the text that have none yet;
    // false for a non-TrueType atlas or when nothing was new.
    bool prepareLetterDefinitions(const std::u32string& utf32Text);
    // Copies the character's definition and returns whether it is valid;
    // false, out untouched, when the character has none.
    bool getLetterDefinitionForChar(char32_t letter, FontLetterDefinition& outDefinition) const;
    void addLetterDefinition(char32_t letter, const FontLetterDefinition& definition);
    // The whole table, for a caller that scales a copy and puts it back.
    const std::unordered_map<char32_t, FontLetterDefinition>& getLetterDefinitions() const
    {
        return _letterDefinitions;
    }
    void setLetterDefinitions(const std::unordered_map<char32_t, FontLetterDefinition>& definitions)
    {
        _letterDefinitions = definitions;
    }
    // Scales every box and offset by the factor; advances are truncated.
    void scaleFontLetterDefinition(float scaleFactor);

    // Retains the texture and stores it as the page, releasing the page's
    // texture before.
    void addTexture(Texture2D* texture, int slot);
    Texture2D* getTexture(int slot) const;
    size_t getPageCount() const { return _atlasTextures.size(); }

    float getLineHeight() const { return _lineHeight; }
    void setLineHeight(float lineHeight) { _lineHeight = lineHeight; }
    // A TrueType atlas's font file name without its folders; empty otherwise.
    std::string getFontName() const;
    Font* getFont() const { return _font; }

    void setAliasTexParameters();
    void setAntiAliasTexParameters();

    // TrueType atlases: drops every page and letter, then tells the labels
    // through the purge and reset events.
    void purgeTexturesAtlas();
    // Back to an empty first page with no letters.
    void reset();

private:
    // The font's maximum height, grown by the outline on both sides: the
    // same before and after the first page is made.
    float trueTypeLineHeight() const;
    void reinit();
    Texture2D* newPage() const;
    void releaseTextures();
    // The characters without a definition, in text order, each with its
    // glyph code in the face's character map.
    std::vector<std::pair<char32_t, uint64_t>> findNewCharacters(const std::u32string& text);
    std::vector<uint16_t> convertUTF32ToGB2312(const std::u32string& text);
    void updateTextureContent(int startY);

    std::unordered_map<int64_t, Texture2D*> _atlasTextures;
    std::unordered_map<char32_t, FontLetterDefinition> _letterDefinitions;
    float _lineHeight = 0.0f;
    Font* _font;
    FontFreeType* _fontFreeType = nullptr;
    // iconv's handle, opened on the first GB2312 conversion and kept also
    // when opening failed, so the open is not retried.
    void* _gb2312Converter = nullptr;
    bool _gb2312ConverterTried = false;

    int _currentPage = 0;
    std::vector<unsigned char> _currentPageData;
    std::vector<unsigned char> _currentPageDataRGBA;
    float _currentPageOrigX = 0.0f;
    float _currentPageOrigY = 0.0f;
    int _letterMargin = 0;
    int _letterEdgeExtend = 0;
    int _fontAscender = 0;
    bool _antialiasEnabled = true;
    int _currLineHeight = 0;
};

} // namespace kite
