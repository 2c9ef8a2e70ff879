/*
 * Packs a font's letters into square texture pages and records where they sit. For a TrueType
 * font, prepareLetterDefinitions picks the letters of a text that have no definition yet, renders
 * them row by row into a memory copy of the current page and uploads the rows it touched. For
 * other fonts, pages and definitions come only through addTexture and addLetterDefinition. The
 * cursor, row height and page data persist between calls, so new letters continue where the last
 * text stopped, until reset drops everything.
 */
#include "2d/FontAtlas.h"

#include "2d/FontFreeType.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "renderer/Texture2D.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace kite {

const char* const FontAtlas::CMD_PURGE_FONTATLAS = "__kite_PURGE_FONTATLAS";
const char* const FontAtlas::CMD_RESET_FONTATLAS = "__kite_RESET_FONTATLAS";

namespace {

constexpr int kPagePixels = FontAtlas::kPageSize * FontAtlas::kPageSize;
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

} // namespace

FontAtlas::FontAtlas(Font& font) : _font(&font)
{
    _font->retain();
    // A null _fontFreeType marks a font that is not TrueType; methods that render letters test it
    // first.
    _fontFreeType = dynamic_cast<FontFreeType*>(_font);
    if (_fontFreeType) {
        _lineHeight = trueTypeLineHeight();
        _fontAscender = _fontFreeType->getFontAscender();
        // Halved in prepareLetterDefinitions, this gives a rim of one pixel on either side of a
        // letter.
        _letterEdgeExtend = 2;
        if (_fontFreeType->isDistanceFieldEnabled()) {
            _letterMargin = 2 * FontFreeType::DistanceMapSpread;
        }
    }
}

FontAtlas::~FontAtlas()
{
    // The font points back at its atlas. That pointer is cleared only if it still names this
    // atlas, and before the release below, which may destroy the font.
    if (_fontFreeType && _fontFreeType->_fontAtlas == this) {
        _fontFreeType->_fontAtlas = nullptr;
    }
    releaseTextures();
    _font->release();
    // iconv_open reports failure as -1 rather than null, so both the flag and the value are
    // checked before closing.
    if (_gb2312ConverterTried && static_cast<iconv_t>(_gb2312Converter) != kNoConverter) {
        iconv_close(static_cast<iconv_t>(_gb2312Converter));
    }
}

float FontAtlas::trueTypeLineHeight() const
{
    return static_cast<float>(_fontFreeType->getFontMaxHeight()) + 2 * _fontFreeType->getOutlineSize();
}

void FontAtlas::releaseTextures()
{
    for (auto& page : _atlasTextures) {
        page.second->release();
    }
    _atlasTextures.clear();
}

Texture2D* FontAtlas::newPage() const
{
    const bool outlined = _fontFreeType->getOutlineSize() > 0.0f;
    const backend::PixelFormat format = outlined ? backend::PixelFormat::RGBA8888 : backend::PixelFormat::A8;
    // The page starts as zeros because later updates send only the rows that letters touch. The
    // caller owns the creation reference of the returned texture.
    const std::vector<unsigned char> zeros(static_cast<size_t>(kPagePixels * (outlined ? 4 : 1)));
    auto* texture = new Texture2D();
    texture->initWithData(zeros.data(), static_cast<ssize_t>(zeros.size()), format, format, kPageSize, kPageSize,
                          Size(kPageSize, kPageSize));
    if (_antialiasEnabled) {
        texture->setAntiAliasTexParameters();
    } else {
        texture->setAliasTexParameters();
    }
    return texture;
}

void FontAtlas::reinit()
{
    _currentPageData.clear();
    _currentPageDataRGBA.clear();
    size_t pageBytes = kPagePixels;
    if (_fontFreeType->getOutlineSize() > 0.0f) {
        // Outlined letters take two bytes a pixel in memory; updateTextureContent widens them to
        // four through the RGBA buffer.
        pageBytes = 2 * kPagePixels;
        _currentPageDataRGBA.assign(4 * kPagePixels, 0);
    }
    _currentPageData.assign(pageBytes, 0);
    addTexture(newPage(), 0);
    // addTexture took its own reference, so dropping the creation reference leaves the map as the
    // owner.
    _atlasTextures[0]->release();
}

void FontAtlas::reset()
{
    // Pages, definitions and cursor are reset together: a definition left behind would name a page
    // that is gone, and its letter would not be rendered again.
    releaseTextures();
    _letterDefinitions.clear();
    _currLineHeight = 0;
    _currentPage = 0;
    _currentPageOrigX = 0.0f;
    _currentPageOrigY = 0.0f;
    if (_fontFreeType) {
        _lineHeight = trueTypeLineHeight();
        reinit();
    }
}

void FontAtlas::purgeTexturesAtlas()
{
    if (!_fontFreeType) {
        return;
    }
    reset();
    // Both events go out after the reset, so a listener finds the atlas already emptied; the purge
    // event precedes the reset event.
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->dispatchCustomEvent(CMD_PURGE_FONTATLAS, this);
    dispatcher->dispatchCustomEvent(CMD_RESET_FONTATLAS, this);
}

std::vector<uint16_t> FontAtlas::convertUTF32ToGB2312(const std::u32string& text)
{
    // Opened on first use and tried once; a failure is remembered, not retried for every text.
    if (!_gb2312ConverterTried) {
        _gb2312ConverterTried = true;
        _gb2312Converter = iconv_open("GBK//TRANSLIT", "UTF-32LE");
    }
    const auto converter = static_cast<iconv_t>(_gb2312Converter);
    std::vector<uint16_t> codes;
    codes.reserve(text.size());
    for (char32_t c : text) {
        // Without a converter, codes below 256 pass through unchanged and the rest become 0.
        if (converter == kNoConverter) {
            codes.push_back(c < 256 ? static_cast<uint16_t>(c) : 0);
            continue;
        }
        // One character at a time, so each code takes exactly the bytes
        // its own character converts to (one for ASCII, two for the rest).
        unsigned char in[4] = {static_cast<unsigned char>(c), static_cast<unsigned char>(c >> 8),
                               static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 24)};
        unsigned char out[8] = {};
        char* inPtr = reinterpret_cast<char*>(in);
        char* outPtr = reinterpret_cast<char*>(out);
        size_t inLeft = sizeof in;
        size_t outLeft = sizeof out;
        // A call with null buffers returns the converter to its initial state, so a failed
        // character cannot affect the next one.
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        const bool converted = iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1);
        const size_t written = sizeof out - outLeft;
        if (converted && written == 1) {
            codes.push_back(out[0]);
        } else if (converted && written == 2) {
            // The first byte goes high: 0xB0 then 0xA1 becomes 0xB0A1.
            codes.push_back(static_cast<uint16_t>(out[0] << 8 | out[1]));
        } else {
            // A failed character still takes a place, because findNewCharacters pairs letters and
            // codes by index.
            codes.push_back(0);
        }
    }
    return codes;
}

std::vector<std::pair<char32_t, uint64_t>> FontAtlas::findNewCharacters(const std::u32string& text)
{
    std::u32string fresh;
    std::unordered_set<char32_t> seen;
    for (char32_t c : text) {
        // The set stops a letter repeated in the text from being rendered twice. With b already
        // defined, "abca" yields "ac".
        if (!_letterDefinitions.count(c) && seen.insert(c).second) {
            fresh += c;
        }
    }
    std::vector<std::pair<char32_t, uint64_t>> found;
    if (fresh.empty()) {
        return found;
    }
    switch (_fontFreeType->getEncoding()) {
    case FT_ENCODING_UNICODE:
        for (char32_t c : fresh) {
            found.emplace_back(c, c);
        }
        break;
    case FT_ENCODING_GB2312: {
        const std::vector<uint16_t> codes = convertUTF32ToGB2312(fresh);
        for (size_t i = 0; i < fresh.size(); ++i) {
            found.emplace_back(fresh[i], codes[i]);
        }
        break;
    }
    // With any other encoding no letters are reported, so prepareLetterDefinitions returns false.
    default:
        break;
    }
    return found;
}

bool FontAtlas::prepareLetterDefinitions(const std::u32string& utf32Text)
{
    if (!_fontFreeType) {
        return false;
    }
    // The first page is made only when a text is first prepared.
    if (_currentPageData.empty()) {
        reinit();
    }
    const auto fresh = findNewCharacters(utf32Text);
    if (fresh.empty()) {
        return false;
    }
    const int halfMargin = _letterMargin / 2;
    const int halfExtend = _letterEdgeExtend / 2;
    const bool outlined = _fontFreeType->getOutlineSize() > 0.0f;
    // Uploading begins at the top of the current row. Letters an earlier call put in that row are
    // still in the page data and are simply sent again.
    int startY = static_cast<int>(_currentPageOrigY);
    const float scale = Director::getInstance()->getContentScaleFactor();
    const float padding = static_cast<float>(_letterMargin + _letterEdgeExtend);

    for (const auto& [letter, code] : fresh) {
        long bitmapWidth = 0;
        long bitmapHeight = 0;
        Rect rect;
        int advance = 0;
        unsigned char* bitmap = _fontFreeType->getGlyphBitmap(code, bitmapWidth, bitmapHeight, rect, advance);
        FontLetterDefinition definition;
        if (bitmap && bitmapWidth > 0 && bitmapHeight > 0) {
            definition.validDefinition = true;
            const float boxWidth = rect.size.width + padding;
            const float boxHeight = rect.size.height + padding;
            // The box is larger than the glyph by the padding, so its offset moves back by half of
            // it: with an origin of 3, no margin and an extend of 2, the offset is 2.
            definition.offsetX = rect.origin.x - halfMargin - halfExtend;
            definition.offsetY = _fontAscender + rect.origin.y - halfMargin - halfExtend;

            // A box that would cross the right edge starts a new row below the tallest box of this
            // one.
            if (_currentPageOrigX + boxWidth > kPageSize) {
                _currentPageOrigY += _currLineHeight;
                _currLineHeight = 0;
                _currentPageOrigX = 0.0f;
                if (_currentPageOrigY + _lineHeight + padding >= kPageSize) {
                    // The full page must be uploaded before _currentPage advances and the buffer
                    // is cleared, since the upload reads both. _currLineHeight is already 0 here,
                    // and the moved cursor covers the finished row.
                    updateTextureContent(startY);
                    _currentPageOrigY = 0.0f;
                    std::fill(_currentPageData.begin(), _currentPageData.end(), 0);
                    ++_currentPage;
                    addTexture(newPage(), _currentPage);
                    _atlasTextures[_currentPage]->release();
                    startY = 0;
                }
            }
            _currLineHeight =
                std::max(_currLineHeight, static_cast<int>(bitmapHeight) + _letterMargin + _letterEdgeExtend);
            _fontFreeType->renderCharAt(_currentPageData.data(), static_cast<int>(_currentPageOrigX + halfExtend),
                                        static_cast<int>(_currentPageOrigY + halfExtend), bitmap, bitmapWidth,
                                        bitmapHeight);
            // Texture position and size are divided by the content scale factor, while the offsets
            // and the advance are stored undivided. At a factor of 2, a box at pixel 64 gets U =
            // 32.
            definition.U = _currentPageOrigX / scale;
            definition.V = _currentPageOrigY / scale;
            definition.width = boxWidth / scale;
            definition.height = boxHeight / scale;
            definition.textureID = _currentPage;
            // One spare pixel separates neighbours: a box 12 wide at 0 puts the next at 13.
            _currentPageOrigX += boxWidth + 1;
        } else {
            if (outlined) {
                // With an outline the bitmap is a new[] allocation, freed here because this path
                // does not hand it to renderCharAt.
                delete[] bitmap;
            }
            // A letter without pixels but with an advance, such as a space, is still valid.
            definition.validDefinition = advance != 0;
            _currentPageOrigX += 1;
        }
        definition.xAdvance = advance;
        // Invalid definitions are stored as well, so a letter the font cannot supply is not tried
        // again for every text.
        _letterDefinitions[letter] = definition;
    }
    updateTextureContent(startY);
    return true;
}

void FontAtlas::updateTextureContent(int startY)
{
    Texture2D* page = getTexture(_currentPage);
    // Rows run from startY to the bottom of the current row, capped at the page's end: startY 0,
    // cursor 40 and row height 20 give 60 rows.
    const int rows = std::min(static_cast<int>(_currentPageOrigY - startY + _currLineHeight), kPageSize - startY);
    if (!page || rows <= 0) {
        return;
    }
    if (_fontFreeType->getOutlineSize() > 0.0f) {
        const size_t pixels = static_cast<size_t>(rows) * kPageSize;
        const unsigned char* source = _currentPageData.data() + static_cast<size_t>(startY) * kPageSize * 2;
        std::fill_n(_currentPageDataRGBA.begin(), 4 * pixels, 0);
        for (size_t i = 0; i < pixels; ++i) {
            // The first byte of a pair goes to red and the second to alpha, with green and blue
            // left 0: 200, 255 becomes 200, 0, 0, 255.
            _currentPageDataRGBA[4 * i] = source[2 * i];
            _currentPageDataRGBA[4 * i + 3] = source[2 * i + 1];
        }
        page->updateWithData(_currentPageDataRGBA.data(), 0, startY, kPageSize, rows);
    } else {
        page->updateWithData(_currentPageData.data() + static_cast<size_t>(startY) * kPageSize, 0, startY, kPageSize,
                             rows);
    }
}

bool FontAtlas::getLetterDefinitionForChar(char32_t letter, FontLetterDefinition& outDefinition) const
{
    const auto found = _letterDefinitions.find(letter);
    if (found == _letterDefinitions.end()) {
        return false;
    }
    outDefinition = found->second;
    // An invalid definition is still copied out, but the result is false, as for an unknown
    // letter.
    return outDefinition.validDefinition;
}

void FontAtlas::addLetterDefinition(char32_t letter, const FontLetterDefinition& definition)
{
    _letterDefinitions[letter] = definition;
}

void FontAtlas::scaleFontLetterDefinition(float scaleFactor)
{
    for (auto& entry : _letterDefinitions) {
        FontLetterDefinition& definition = entry.second;
        definition.width *= scaleFactor;
        definition.height *= scaleFactor;
        definition.offsetX *= scaleFactor;
        definition.offsetY *= scaleFactor;
        // The advance is cut to a whole number, 7 * 1.5 = 10.5 giving 10, and repeated calls
        // multiply up on the stored values.
        definition.xAdvance = static_cast<int>(definition.xAdvance * scaleFactor);
    }
}

void FontAtlas::addTexture(Texture2D* texture, int slot)
{
    // Retained before the old page is released, so putting the same texture into its own slot
    // keeps it alive.
    texture->retain();
    Texture2D*& page = _atlasTextures[slot];
    if (page) {
        page->release();
    }
    page = texture;
}

Texture2D* FontAtlas::getTexture(int slot) const
{
    const auto found = _atlasTextures.find(slot);
    return found == _atlasTextures.end() ? nullptr : found->second;
}

std::string FontAtlas::getFontName() const
{
    if (!_fontFreeType) {
        return "";
    }
    const std::string& name = _fontFreeType->getFontName();
    // Keeps what follows the last slash; a backslash counts only when there is no slash.
    // "fonts/ui/Body.ttf" gives "Body.ttf".
    size_t cut = name.rfind('/');
    if (cut == std::string::npos) {
        cut = name.rfind('\\');
    }
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

void FontAtlas::setAliasTexParameters()
{
    if (_antialiasEnabled) {
        // The flag is kept besides updating existing pages because newPage reads it for pages made
        // later.
        _antialiasEnabled = false;
        for (auto& page : _atlasTextures) {
            page.second->setAliasTexParameters();
        }
    }
}

void FontAtlas::setAntiAliasTexParameters()
{
    if (!_antialiasEnabled) {
        _antialiasEnabled = true;
        for (auto& page : _atlasTextures) {
            page.second->setAntiAliasTexParameters();
        }
    }
}

} // namespace kite
