#pragma once

#include "2d/Font.h"
#include "2d/TTFConfig.h"
#include "base/Rect.h"

#include <cstdint>
#include <string>
#include <vector>

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;
typedef struct FT_StrokerRec_* FT_Stroker;

namespace kite {

// A TrueType (or CFF) font opened with FreeType at one pixel size. It hands
// glyph bitmaps and metrics to its atlas: plain coverage, coverage with a
// stroked outline, or signed distance fields.
class FontFreeType : public Font {
public:
    // The margin in pixels around a distance-field glyph.
    static constexpr int DistanceMapSpread = 3;

    // Null when the file is missing or FreeType cannot use it. Sizes are in
    // points.
    static FontFreeType* create(const std::string& fontName, float fontSize, GlyphCollection glyphs,
                                const char* customGlyphs, bool distanceFieldEnabled = false, float outline = 0.0f);

    // Whether the file opens as a label opens it: FreeType reads it as a
    // face with a character map that takes a size, every table its
    // directory lists lies inside the file (a file cut short opens, but
    // draws nothing past the cut), and the digits and Latin letters it maps
    // render with ink. Read anew, whatever fonts of that name live.
    static bool canOpen(const std::string& fontName);

    // True once the library is (or already was) initialised.
    static bool initFreeType();
    static FT_Library getFTLibrary();
    // Closes the library and drops the cached font files; fonts destroyed
    // afterwards skip their FreeType calls.
    static void shutdownFreeType();
    // Drops the cached bytes of every file whose name contains the text.
    // The bytes must not be in use by a live font.
    static void releaseFont(const std::string& fontName);

    FontAtlas* createFontAtlas() override;
    int* getHorizontalKerningForTextUTF32(const std::u32string& text, int& outNumLetters) const override;
    int getFontMaxHeight() const override { return _lineHeight; }

    int getHorizontalKerningForChars(uint64_t firstChar, uint64_t secondChar) const;
    int getFontAscender() const;
    const char* getFontFamily() const;

    void setGlyphCollection(GlyphCollection glyphs, const char* customGlyphs = nullptr);
    // The UTF-8 glyphs prepared with the atlas; null for DYNAMIC.
    const char* getGlyphCollection() const;

    // Renders one glyph. Rect x is the left bearing, y minus the top
    // bearing, in whole pixels. The result is FreeType's buffer (valid until
    // the next glyph), or for an outlined font a two-byte-per-pixel
    // composite (outline, fill) that renderCharAt frees; null when the glyph
    // has no bitmap.
    unsigned char* getGlyphBitmap(uint64_t theChar, long& outWidth, long& outHeight, Rect& outRect, int& xAdvance);
    // Writes a bitmap from getGlyphBitmap into a page 512 pixels wide at
    // (x, y); a distance-field font writes its distance map, 6 pixels larger
    // each way. Rows and columns past the page's edges are left out.
    void renderCharAt(unsigned char* dest, int posX, int posY, unsigned char* bitmap, long bitmapWidth,
                      long bitmapHeight);

    const std::string& getFontName() const { return _fontName; }
    bool isDistanceFieldEnabled() const { return _distanceFieldEnabled; }
    float getOutlineSize() const { return _outlineSize; }
    uint32_t getEncoding() const { return _encoding; }

private:
    // The atlas forgets itself here when it goes before the font.
    friend class FontAtlas;

    FontFreeType(bool distanceFieldEnabled, float outline);
    ~FontFreeType() override;

    bool createFontObject(const std::string& fontName, float fontSize);
    unsigned char* getGlyphBitmapWithOutline(uint64_t code, long box[4]);

    FT_Face _fontRef = nullptr;
    FT_Stroker _stroker = nullptr;
    uint32_t _encoding;
    std::string _fontName;
    bool _distanceFieldEnabled;
    float _outlineSize = 0.0f;
    int _lineHeight = 0;
    FontAtlas* _fontAtlas = nullptr;
    GlyphCollection _usedGlyphs = GlyphCollection::LATIN1;
    std::string _customGlyphs;
    // Glyph rows without FreeType's padding, when it pads them.
    std::vector<unsigned char> _packedRows;
};

} // namespace kite
