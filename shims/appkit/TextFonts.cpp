/*
 * Turns a font name into an ordered list of font files through fontconfig and opens those files
 * with FreeType as characters call for them. Opening a chain loads the first face at once, because
 * the line metrics come from it; a character lookup then walks the list in order and opens later
 * faces on the way. A file and its face share one index, so the two lists must stay the same
 * length.
 */
#include "appkit/TextFonts.h"

#include "appkit/Font.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>

namespace appkit {

namespace {

bool initFontconfig()
{
    // The static initializer runs once, even with several threads calling, and its result is kept:
    // after a failure every later call returns false without trying again.
    static const bool ready = [] {
        if (!FcInit()) {
            return false;
        }
        // Its caches are released when the process ends.
        std::atexit(FcFini);
        return true;
    }();
    return ready;
}

std::vector<std::string> fontFilesFor(const std::string& family)
{
    std::vector<std::string> files;
    if (!initFontconfig()) {
        return files;
    }
    FcPattern* pattern = FcPatternCreate();
    if (!family.empty()) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    }
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // Trimming is on, so fontconfig leaves out fonts that add no characters beyond those of the
    // fonts sorted before them.
    if (FcFontSet* set = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result)) {
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* file = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch) {
                // The file name belongs to the font set, so it is copied before the set is
                // destroyed.
                files.emplace_back(reinterpret_cast<const char*>(file));
            }
        }
        FcFontSetDestroy(set);
    }
    FcPatternDestroy(pattern);
    return files;
}

} // namespace

bool isFontFamilyInstalled(const std::string& family)
{
    if (family.empty() || !initFontconfig()) {
        return false;
    }
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    // Listing, unlike the sort above, substitutes nothing: a family that is not installed gives an
    // empty set rather than a fallback font.
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    const bool found = set && set->nfont > 0;
    if (set) {
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return found;
}

std::unique_ptr<FontChain> FontChain::open(const std::string& fontName, int pixelSize)
{
    if (pixelSize <= 0) {
        return nullptr;
    }
    std::unique_ptr<FontChain> chain(new FontChain);
    chain->_pixelSize = pixelSize;
    chain->_files = fontFilesFor(Font::familyOf(fontName));
    if (chain->_files.empty() || FT_Init_FreeType(&chain->_library) != 0) {
        return nullptr;
    }
    chain->_faces.assign(chain->_files.size(), nullptr);
    FT_Face first = chain->faceAt(0);
    if (!first) {
        return nullptr;
    }
    // FreeType's metrics are in 64ths of a pixel, and adding 63 before the shift rounds up. An
    // ascender of 800 (12.5 pixels) gives 13, and a descender of -200 gives 4, for a line height
    // of 17.
    chain->_ascent = static_cast<int>((first->size->metrics.ascender + 63) >> 6);
    const int descent = static_cast<int>((-first->size->metrics.descender + 63) >> 6);
    chain->_lineHeight = chain->_ascent + descent;
    return chain;
}

FontChain::~FontChain()
{
    // Faces go before the library, which would destroy those still open and leave these pointers
    // dangling.
    for (FT_Face face : _faces) {
        if (face) {
            FT_Done_Face(face);
        }
    }
    if (_library) {
        FT_Done_FreeType(_library);
    }
}

FT_Face FontChain::faceAt(size_t index)
{
    if (!_faces[index]) {
        FT_Face face = nullptr;
        if (FT_New_Face(_library, _files[index].c_str(), 0, &face) != 0) {
            // The slot stays null after a failure, so the next lookup that reaches this index
            // tries the file again.
            return nullptr;
        }
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(_pixelSize)) != 0) {
            FT_Done_Face(face);
            return nullptr;
        }
        _faces[index] = face;
    }
    return _faces[index];
}

FT_Face FontChain::faceFor(char32_t character, FT_UInt& glyph)
{
    for (size_t i = 0; i < _files.size(); ++i) {
        FT_Face face = faceAt(i);
        if (face && (glyph = FT_Get_Char_Index(face, character)) != 0) {
            return face;
        }
    }
    // Glyph 0 is the font's missing-glyph shape. The first face is already open here, since open
    // gives no chain without it.
    glyph = 0;
    return faceAt(0);
}

} // namespace appkit
