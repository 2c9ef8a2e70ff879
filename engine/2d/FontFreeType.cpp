/*
 * Opens outline fonts through FreeType and renders their glyphs into atlas pages as plain
 * coverage, as outline and glyph pairs, or as distance maps. One FreeType library and one cache of
 * font file bytes are shared by the fonts; each font counts a reference on its bytes because its
 * face reads them while it lives. Creation picks the glyph set, then opens the face and sets its
 * size. After that, getGlyphBitmap produces the pixels and metrics of a character, and
 * renderCharAt copies those pixels into a page and frees them where they were allocated for it.
 */
#include "2d/FontFreeType.h"

#include "2d/FontAtlas.h"
#include "2d/FontDistanceField.h"
#include "base/Data.h"
#include "base/Director.h"
#include "base/StringUtils.h"
#include "platform/FileUtils.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

namespace kite {

namespace {

// Every page a glyph is written into is this many pixels wide and high.
constexpr int kPageSize = 512;

FT_Library library = nullptr;
bool libraryInitialised = false;

// The bytes of each font file, shared by every face opened on it; a face
// reads them for as long as it lives.
struct FontData {
    Data bytes;
    // Number of fonts using the entry: createFontObject raises it and releaseFontData lowers it.
    int referenceCount = 0;
};
std::unordered_map<std::string, FontData>& fontDataCache()
{
    static std::unordered_map<std::string, FontData> cache;
    return cache;
}

// A name no longer in the cache is ignored, since releaseFont and shutdownFreeType erase entries
// directly.
void releaseFontData(const std::string& name)
{
    auto& cache = fontDataCache();
    auto it = cache.find(name);
    if (it != cache.end() && --it->second.referenceCount <= 0) {
        cache.erase(it);
    }
}

// Selects the face's Unicode map, or else its first map of any encoding,
// which then becomes encoding; false when it has none.
bool selectCharacterMap(FT_Face face, uint32_t& encoding)
{
    // On this path encoding is left as the caller set it.
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) {
        return true;
    }
    FT_CharMap* end = face->charmaps + face->num_charmaps;
    FT_CharMap* map = std::find_if(face->charmaps, end, [](FT_CharMap m) { return m->encoding != FT_ENCODING_NONE; });
    if (map == end || FT_Select_Charmap(face, (*map)->encoding) != 0) {
        return false;
    }
    encoding = (*map)->encoding;
    return true;
}

// Whether each table the file's directory lists ends inside the file. A
// file cut short still opens (FreeType trims or drops the tables the cut
// reaches into), but the glyphs past the cut load as empty outlines and
// every label in it draws nothing. A file that is no single sfnt (a
// collection) is left to FreeType.
bool tablesInsideFile(const Data& bytes)
{
    constexpr size_t directoryStart = 12;
    constexpr size_t recordSize = 16;
    const unsigned char* data = bytes.getBytes();
    const auto size = static_cast<size_t>(bytes.getSize());
    // Reads count bytes at the given offset, highest byte first, as sfnt files store their
    // numbers.
    const auto bigEndian = [data](size_t at, int count) {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            value = value << 8 | data[at + static_cast<size_t>(i)];
        }
        return value;
    };
    if (size < directoryStart) {
        return false;
    }
    const uint32_t version = bigEndian(0, 4);
    if (version != 0x00010000u && version != 0x4F54544Fu /* OTTO */ && version != 0x74727565u /* true */) {
        return true;
    }
    const size_t tables = bigEndian(4, 2);
    // The directory itself must fit before its records are read: 2 tables need 12 + 2 * 16 = 44
    // bytes.
    if (directoryStart + tables * recordSize > size) {
        return false;
    }
    for (size_t i = 0; i < tables; ++i) {
        const size_t record = directoryStart + i * recordSize;
        // A record holds the table's offset at byte 8 and its length at byte 12. The sum is taken
        // in 64 bits, because two large 32-bit values could wrap to a small end and pass the test.
        const uint64_t end = uint64_t{bigEndian(record + 8, 4)} + bigEndian(record + 12, 4);
        if (end > size) {
            return false;
        }
    }
    return true;
}

// Whether the digits and Latin letters the face maps render with ink, as
// a label renders them.
bool drawsBasicGlyphs(FT_Face face)
{
    for (const char* c = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"; *c != '\0'; ++c) {
        // A character the face does not map is passed over, so a font without Latin letters or
        // digits is not turned down for lacking them.
        if (FT_Get_Char_Index(face, static_cast<FT_ULong>(*c)) == 0) {
            continue;
        }
        if (FT_Load_Char(face, static_cast<FT_ULong>(*c), FT_LOAD_RENDER | FT_LOAD_NO_AUTOHINT) != 0 ||
            face->glyph->bitmap.width == 0 || face->glyph->bitmap.rows == 0) {
            return false;
        }
    }
    return true;
}

const char* const kBasicLatin = "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
                                "abcdefghijklmnopqrstuvwxyz{|}~ ";

// Covers 0x21 to 0x7E, 0xA1 to 0xFE and the space. The gap from 0x7F to 0xA0 holds control codes
// and the no-break space.
std::string latin1Glyphs()
{
    std::u32string text = U"\"!";
    for (char32_t c = 0x23; c <= 0x7E; ++c) {
        text += c;
    }
    for (char32_t c = 0xA1; c <= 0xFE; ++c) {
        text += c;
    }
    text += U' ';
    std::string utf8;
    StringUtils::UTF32ToUTF8(text, utf8);
    return utf8;
}

// Copies a width x height block of bytesPerPixel-byte pixels to (x, y) of
// a page, leaving out what falls outside the page.
void blitToPage(unsigned char* dest, int x, int y, const unsigned char* source, long width, long height,
                int bytesPerPixel)
{
    // Columns are clipped once for all rows. A block 10 wide at x = -3 copies columns 3 to 9; at x
    // = 508 it copies columns 0 to 3, as the page ends at 512.
    const long firstCol = std::max(0, -x);
    const long lastCol = std::min<long>(width, kPageSize - x);
    if (firstCol >= lastCol) {
        return;
    }
    for (long row = std::max(0, -y); row < height && y + row < kPageSize; ++row) {
        std::memcpy(dest + (x + firstCol + (y + row) * kPageSize) * bytesPerPixel,
                    source + (firstCol + row * width) * bytesPerPixel,
                    static_cast<size_t>((lastCol - firstCol) * bytesPerPixel));
    }
}

} // namespace

// A failed start leaves the flag false, so the next call tries again.
bool FontFreeType::initFreeType()
{
    if (!libraryInitialised) {
        libraryInitialised = FT_Init_FreeType(&library) == 0;
    }
    return libraryInitialised;
}

FT_Library FontFreeType::getFTLibrary()
{
    initFreeType();
    return library;
}

void FontFreeType::shutdownFreeType()
{
    if (libraryInitialised) {
        // The library goes first because its open faces still read the cached bytes, which are
        // cleared after it. Closing the library also closes those faces, and the destructor checks
        // the flag so as not to close them again.
        FT_Done_FreeType(library);
        library = nullptr;
        fontDataCache().clear();
        libraryInitialised = false;
    }
}

// Matches by substring, so a bare file name also drops entries cached under a longer path that
// contains it.
void FontFreeType::releaseFont(const std::string& fontName)
{
    std::erase_if(fontDataCache(), [&](const auto& entry) { return entry.first.find(fontName) != std::string::npos; });
}

FontFreeType* FontFreeType::create(const std::string& fontName, float fontSize, GlyphCollection glyphs,
                                   const char* customGlyphs, bool distanceFieldEnabled, float outline)
{
    auto* font = new (std::nothrow) FontFreeType(distanceFieldEnabled, outline);
    if (!font) {
        return nullptr;
    }
    font->setGlyphCollection(glyphs, customGlyphs);
    // On failure the destructor gives back the reference createFontObject took on the font data.
    if (!font->createFontObject(fontName, fontSize)) {
        delete font;
        return nullptr;
    }
    font->autorelease();
    return font;
}

// Tries the font on a private copy of its bytes, leaving the shared cache alone.
bool FontFreeType::canOpen(const std::string& fontName)
{
    const Data bytes = FileUtils::getInstance()->getDataFromFile(fontName);
    FT_Face face = nullptr;
    if (bytes.isNull() || !initFreeType() ||
        FT_New_Memory_Face(library, bytes.getBytes(), static_cast<FT_Long>(bytes.getSize()), 0, &face) != 0) {
        return false;
    }
    uint32_t encoding = FT_ENCODING_UNICODE;
    // FreeType sizes are in 1/64 point, and at 72 dpi a point is a pixel, so this is 16 pixels.
    constexpr FT_F26Dot6 labelSize = 16 * 64;
    // The order matters: glyph lookups need a selected character map, and rendering needs a size.
    const bool usable = tablesInsideFile(bytes) && selectCharacterMap(face, encoding) &&
                        FT_Set_Char_Size(face, labelSize, labelSize, 72, 72) == 0 && drawsBasicGlyphs(face);
    // The face must be closed before bytes goes out of scope, since it reads from them.
    FT_Done_Face(face);
    return usable;
}

FontFreeType::FontFreeType(bool distanceFieldEnabled, float outline)
    : _encoding(FT_ENCODING_UNICODE), _distanceFieldEnabled(distanceFieldEnabled)
{
    if (outline > 0.0f) {
        _outlineSize = outline * Director::getInstance()->getContentScaleFactor();
        if (initFreeType() && FT_Stroker_New(library, &_stroker) == 0) {
            // The radius is in 1/64 pixel: an outline of 2 at a content scale of 1.5 is 3 pixels,
            // passed as 192.
            FT_Stroker_Set(_stroker, static_cast<FT_Fixed>(_outlineSize * 64), FT_STROKER_LINECAP_ROUND,
                           FT_STROKER_LINEJOIN_ROUND, 0);
        }
    }
}

FontFreeType::~FontFreeType()
{
    if (libraryInitialised) {
        if (_stroker) {
            FT_Stroker_Done(_stroker);
        }
        // The face is closed before the reference on its bytes is dropped below.
        if (_fontRef) {
            FT_Done_Face(_fontRef);
        }
    }
    if (!_fontName.empty()) {
        releaseFontData(_fontName);
    }
}

bool FontFreeType::createFontObject(const std::string& fontName, float fontSize)
{
    // Set before anything can fail: a non-empty name tells the destructor that a reference was
    // counted, whichever return is taken below.
    _fontName = fontName;
    auto& cache = fontDataCache();
    auto found = cache.find(fontName);
    if (found != cache.end()) {
        ++found->second.referenceCount;
    } else {
        // The entry is cached even when the file gave no bytes; it goes when the last font counted
        // on it is destroyed.
        found = cache.emplace(fontName, FontData{FileUtils::getInstance()->getDataFromFile(fontName), 1}).first;
    }
    const Data& bytes = found->second.bytes;
    if (bytes.isNull() || !initFreeType()) {
        return false;
    }
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, bytes.getBytes(), static_cast<FT_Long>(bytes.getSize()), 0, &face) != 0) {
        return false;
    }
    const bool usable = selectCharacterMap(face, _encoding);
    // Character size in 1/64 pixel: 12 at a content scale of 2 is 12 * 64 * 2 = 1536, or 24
    // pixels.
    const auto size = static_cast<FT_F26Dot6>(fontSize * 64.0f * Director::getInstance()->getContentScaleFactor());
    if (!usable || FT_Set_Char_Size(face, size, size, 72, 72) != 0) {
        FT_Done_Face(face);
        return false;
    }
    _fontRef = face;
    // The descender is negative below the baseline, so subtracting adds its depth: 1216 - (-320) =
    // 1536, which is 24 pixels.
    _lineHeight = static_cast<int>((face->size->metrics.ascender - face->size->metrics.descender) >> 6);
    return true;
}

// The atlas is made on the first call and handed back by later ones. A dynamic glyph set has no
// list to prepare, and getGlyphCollection returns null for it, so it must not reach the
// conversion.
FontAtlas* FontFreeType::createFontAtlas()
{
    if (_fontAtlas) {
        return _fontAtlas;
    }
    _fontAtlas = new FontAtlas(*this);
    if (_usedGlyphs != GlyphCollection::DYNAMIC) {
        std::u32string glyphs;
        if (StringUtils::UTF8ToUTF32(getGlyphCollection(), glyphs)) {
            _fontAtlas->prepareLetterDefinitions(glyphs);
        }
    }
    return _fontAtlas;
}

void FontFreeType::setGlyphCollection(GlyphCollection glyphs, const char* customGlyphs)
{
    _usedGlyphs = glyphs;
    if (glyphs == GlyphCollection::CUSTOM) {
        _customGlyphs = customGlyphs ? customGlyphs : "";
    }
}

// The Latin-1 text is built once and kept static, so the returned pointer stays valid. The custom
// text's pointer holds until the glyph collection is set again.
const char* FontFreeType::getGlyphCollection() const
{
    static const std::string latin1 = latin1Glyphs();
    switch (_usedGlyphs) {
    case GlyphCollection::BASIC_LATIN:
        return kBasicLatin;
    case GlyphCollection::LATIN1:
        return latin1.c_str();
    case GlyphCollection::CUSTOM:
        return _customGlyphs.c_str();
    case GlyphCollection::DYNAMIC:
        break;
    }
    return nullptr;
}

int* FontFreeType::getHorizontalKerningForTextUTF32(const std::u32string& text, int& outNumLetters) const
{
    if (!_fontRef) {
        return nullptr;
    }
    outNumLetters = static_cast<int>(text.size());
    if (outNumLetters == 0) {
        return nullptr;
    }
    // The array starts zeroed, so entry 0 and every entry of a face without kerning stay 0. The
    // caller owns it and frees it with delete[].
    int* kerning = new (std::nothrow) int[text.size()]();
    if (kerning && FT_HAS_KERNING(_fontRef)) {
        for (size_t i = 1; i < text.size(); ++i) {
            kerning[i] = getHorizontalKerningForChars(text[i - 1], text[i]);
        }
    }
    return kerning;
}

int FontFreeType::getHorizontalKerningForChars(uint64_t firstChar, uint64_t secondChar) const
{
    if (!_fontRef) {
        return 0;
    }
    const FT_UInt first = FT_Get_Char_Index(_fontRef, static_cast<FT_ULong>(firstChar));
    const FT_UInt second = FT_Get_Char_Index(_fontRef, static_cast<FT_ULong>(secondChar));
    FT_Vector kerning;
    // Glyph index 0 means the face has no such character, and such a pair gets no kerning.
    if (first == 0 || second == 0 || FT_Get_Kerning(_fontRef, first, second, FT_KERNING_DEFAULT, &kerning) != 0) {
        return 0;
    }
    // Kerning comes in 1/64 pixel: -128 becomes -2.
    return static_cast<int>(kerning.x >> 6);
}

int FontFreeType::getFontAscender() const
{
    return _fontRef ? static_cast<int>(_fontRef->size->metrics.ascender >> 6) : 0;
}

const char* FontFreeType::getFontFamily() const
{
    return _fontRef ? _fontRef->family_name : nullptr;
}

// Who owns the result depends on the mode. Plain coverage lies in the face's glyph slot or in
// _packedRows and lasts until the next glyph is loaded; a blended outline is a new[] buffer of two
// bytes per pixel that renderCharAt frees. When the character cannot be loaded, the size and
// advance are zero.
unsigned char* FontFreeType::getGlyphBitmap(uint64_t theChar, long& outWidth, long& outHeight, Rect& outRect,
                                            int& xAdvance)
{
    outRect.size = Size::ZERO;
    xAdvance = 0;
    FT_Int32 flags = FT_LOAD_RENDER | FT_LOAD_NO_AUTOHINT;
    if (_distanceFieldEnabled) {
        // Hinting bends the outline to the pixel grid of one size, while a distance map is meant
        // to be drawn at others.
        flags |= FT_LOAD_NO_HINTING;
    }
    if (!_fontRef || FT_Load_Char(_fontRef, static_cast<FT_ULong>(theChar), flags) != 0) {
        return nullptr;
    }
    const FT_GlyphSlot slot = _fontRef->glyph;
    const auto& metrics = slot->metrics;
    outRect.origin.x = static_cast<float>(metrics.horiBearingX >> 6);
    // FreeType measures the bearing upwards from the baseline and the rectangle runs downwards, so
    // a top 18 pixels above the baseline gives -18.
    outRect.origin.y = static_cast<float>(-(metrics.horiBearingY >> 6));
    outRect.size.width = static_cast<float>(metrics.width >> 6);
    outRect.size.height = static_cast<float>(metrics.height >> 6);
    xAdvance = static_cast<int>(metrics.horiAdvance >> 6);
    outWidth = slot->bitmap.width;
    outHeight = slot->bitmap.rows;
    unsigned char* bitmap = slot->bitmap.buffer;
    if (slot->bitmap.pitch != static_cast<int>(slot->bitmap.width)) {
        // FreeType may pad its rows; the atlas reads them packed.
        _packedRows.resize(static_cast<size_t>(outWidth * outHeight));
        for (long row = 0; row < outHeight; ++row) {
            std::memcpy(_packedRows.data() + row * outWidth, bitmap + row * slot->bitmap.pitch,
                        static_cast<size_t>(outWidth));
        }
        bitmap = _packedRows.data();
    }
    if (_outlineSize <= 0.0f || outWidth < 1 || outHeight < 1) {
        return bitmap;
    }

    // Copied because getGlyphBitmapWithOutline loads the character again into the same slot, which
    // replaces the bitmap.
    const std::vector<unsigned char> glyph(bitmap, bitmap + outWidth * outHeight);
    const long glyphWidth = outWidth;
    const long glyphHeight = outHeight;
    long box[4];
    unsigned char* outline = getGlyphBitmapWithOutline(theChar, box);
    if (!outline) {
        outRect.size = Size::ZERO;
        xAdvance = 0;
        return nullptr;
    }
    const long glyphMinX = static_cast<long>(outRect.origin.x);
    const long glyphMaxX = static_cast<long>(outRect.origin.x + outRect.size.width);
    // Back to an upward y axis to match the outline's box: with origin.y = -18 and a height of 20,
    // the glyph spans -2 to 18.
    const long glyphMinY = static_cast<long>(-outRect.size.height - outRect.origin.y);
    const long glyphMaxY = static_cast<long>(-outRect.origin.y);
    const long outlineMinX = box[0] >> 6;
    const long outlineMinY = box[1] >> 6;
    const long outlineMaxX = box[2] >> 6;
    const long outlineMaxY = box[3] >> 6;
    const long outlineWidth = outlineMaxX - outlineMinX;
    const long outlineHeight = outlineMaxY - outlineMinY;

    // The blended image covers the union of both boxes. A glyph spanning 1 to 11 across and an
    // outline spanning -1 to 13 give a left edge of -1 and a width of 14.
    const long blendMinX = std::min(outlineMinX, glyphMinX);
    const long blendMaxY = std::max(outlineMaxY, glyphMaxY);
    const long blendWidth = std::max(outlineMaxX, glyphMaxX) - blendMinX;
    const long blendHeight = blendMaxY - std::min(outlineMinY, glyphMinY);
    outRect.origin.x = static_cast<float>(blendMinX);
    // Adding the outline size keeps the letter on its line: with the outline's top at 20 and an
    // outline of 2, the origin is -18, as for the bare glyph whose top is at 18.
    outRect.origin.y = static_cast<float>(-blendMaxY) + _outlineSize;

    unsigned char* blend = nullptr;
    if (blendWidth > 0 && blendHeight > 0) {
        // Each pixel is a pair, outline coverage in byte 0 and glyph coverage in byte 1, zero
        // where a layer has nothing.
        blend = new unsigned char[static_cast<size_t>(blendWidth * blendHeight * 2)]();
        // Both layers are placed by their boxes; a pixel a layer's bitmap
        // has beyond its box is left out.
        const auto place = [&](const unsigned char* layer, long width, long height, long left, long top, int byte) {
            for (long y = 0; y < height; ++y) {
                for (long x = 0; x < width; ++x) {
                    const long bx = left + x;
                    const long by = top + y;
                    if (bx >= 0 && bx < blendWidth && by >= 0 && by < blendHeight) {
                        blend[2 * (bx + by * blendWidth) + byte] = layer[x + y * width];
                    }
                }
            }
        };
        // Rows run downwards from the blend's top, so a layer's first row is the distance between
        // the tops: 20 - 18 puts the glyph at row 2, and 1 - (-1) puts it at column 2.
        place(outline, outlineWidth, outlineHeight, outlineMinX - blendMinX, blendMaxY - outlineMaxY, 0);
        place(glyph.data(), glyphWidth, glyphHeight, glyphMinX - blendMinX, blendMaxY - glyphMaxY, 1);
    }
    delete[] outline;
    outRect.size.width = static_cast<float>(blendWidth);
    outRect.size.height = static_cast<float>(blendHeight);
    outWidth = blendWidth;
    outHeight = blendHeight;
    return blend;
}

// Returns a new[] buffer of one byte per pixel, rows packed, and sets box only on success. The
// shape is the glyph grown by the stroker's radius, so it also covers the glyph's own area. Fails
// when there is no stroker or the character has no outline form.
unsigned char* FontFreeType::getGlyphBitmapWithOutline(uint64_t code, long box[4])
{
    if (!_stroker || FT_Load_Char(_fontRef, static_cast<FT_ULong>(code), FT_LOAD_NO_BITMAP) != 0 ||
        _fontRef->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        return nullptr;
    }
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(_fontRef->glyph, &glyph) != 0) {
        return nullptr;
    }
    // The 0 asks for the outer border, and the 1 lets FreeType destroy the unstroked glyph and put
    // the stroked one in its place.
    FT_Glyph_StrokeBorder(&glyph, _stroker, 0, 1);
    if (glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        FT_Done_Glyph(glyph);
        return nullptr;
    }
    FT_Outline* outline = &reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;
    FT_BBox bbox;
    // The box is rounded outwards to whole pixels but stays in 1/64 units: -70 to 610 becomes -128
    // to 640, a width of 768 >> 6 = 12. This is why getGlyphBitmap can shift it without losing
    // anything.
    FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_GRIDFIT, &bbox);
    const long width = (bbox.xMax - bbox.xMin) >> 6;
    const long rows = (bbox.yMax - bbox.yMin) >> 6;
    auto* buffer = new unsigned char[static_cast<size_t>(width * rows)]();

    FT_Bitmap bitmap{};
    bitmap.buffer = buffer;
    bitmap.width = static_cast<unsigned int>(width);
    bitmap.rows = static_cast<unsigned int>(rows);
    // A positive pitch puts the top row first, the order in which the blend reads it.
    bitmap.pitch = static_cast<int>(width);
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    bitmap.num_grays = 256;
    FT_Raster_Params params{};
    params.source = outline;
    params.target = &bitmap;
    params.flags = FT_RASTER_FLAG_AA;
    // Moves the box's lower left corner to (0, 0), where the bitmap begins; unmoved, parts at
    // negative coordinates would be cut off.
    FT_Outline_Translate(outline, -bbox.xMin, -bbox.yMin);
    FT_Outline_Render(library, outline, &params);
    FT_Done_Glyph(glyph);

    // The box reports the position before that move, relative to the glyph origin with y upwards,
    // so the caller can align it with the plain glyph.
    box[0] = bbox.xMin;
    box[1] = bbox.yMin;
    box[2] = bbox.xMax;
    box[3] = bbox.yMax;
    return buffer;
}

void FontFreeType::renderCharAt(unsigned char* dest, int posX, int posY, unsigned char* bitmap, long bitmapWidth,
                                long bitmapHeight)
{
    if (_distanceFieldEnabled) {
        // The map is larger than the glyph by the spread on each side, and (posX, posY) is the
        // corner of the enlarged block, margin included. When memory runs out nothing is drawn.
        unsigned char* map = makeDistanceMap(bitmap, bitmapWidth, bitmapHeight, DistanceMapSpread);
        if (map) {
            blitToPage(dest, posX, posY, map, bitmapWidth + 2 * DistanceMapSpread, bitmapHeight + 2 * DistanceMapSpread,
                       1);
            std::free(map);
        }
    } else if (_outlineSize > 0.0f) {
        blitToPage(dest, posX, posY, bitmap, bitmapWidth, bitmapHeight, 2);
        // Frees the pair buffer getGlyphBitmap made for an outlined glyph, so the caller must not
        // use bitmap after this call.
        delete[] bitmap;
    } else {
        // Plain coverage belongs to the face or to _packedRows and is not freed here.
        blitToPage(dest, posX, posY, bitmap, bitmapWidth, bitmapHeight, 1);
    }
}

} // namespace kite
