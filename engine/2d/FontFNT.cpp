/*
 * Turns a parsed bitmap-font description and its page image into a font whose atlas is filled in
 * one go. Descriptions live in a shared cache keyed by file name; the cache holds one reference to
 * each and every font holds another, so clearing the cache leaves existing fonts working. A font
 * is made only after its page image has loaded once, and createFontAtlas asks the texture cache
 * for that image again by path.
 */
#include "2d/FontFNT.h"

#include "2d/FontAtlas.h"
#include "2d/FontFNTConfiguration.h"
#include "base/Director.h"
#include "renderer/TextureCache.h"

#include <cmath>
#include <memory>
#include <new>
#include <unordered_map>

namespace kite {

namespace {

constexpr float kFloatEpsilon = 1.1920929e-07f;

// Parsed descriptions by file name, each held with one reference.
std::unique_ptr<std::unordered_map<std::string, BMFontConfiguration*>> configurations;

std::unordered_map<std::string, BMFontConfiguration*>& configurationCache()
{
    if (!configurations) {
        configurations = std::make_unique<std::unordered_map<std::string, BMFontConfiguration*>>();
    }
    return *configurations;
}

// A failed parse is not cached, so the next request for the same name reads the file again.
BMFontConfiguration* parseAndCache(const std::string& fntFile)
{
    BMFontConfiguration* configuration = BMFontConfiguration::create(fntFile);
    if (configuration) {
        configuration->retain();
        configurationCache()[fntFile] = configuration;
    }
    return configuration;
}

BMFontConfiguration* FNTConfigLoadFile(const std::string& fntFile)
{
    auto& cache = configurationCache();
    const auto found = cache.find(fntFile);
    return found != cache.end() ? found->second : parseAndCache(fntFile);
}

Texture2D* pageImage(const BMFontConfiguration& configuration)
{
    TextureCache* textures = Director::getInstance()->getTextureCache();
    return textures ? textures->addImage(configuration.atlasName) : nullptr;
}

} // namespace

FontFNT* FontFNT::create(const std::string& fntFilePath, const Vec2& imageOffset)
{
    BMFontConfiguration* configuration = FNTConfigLoadFile(fntFilePath);
    if (!configuration || !pageImage(*configuration)) {
        return nullptr;
    }
    auto* font = new (std::nothrow) FontFNT(configuration, imageOffset);
    if (font) {
        font->autorelease();
    }
    return font;
}

// The offset arrives in pixels and is kept in points, the unit the letter rectangles are converted
// to: 10 pixels at a content scale of 2 become 5.
FontFNT::FontFNT(BMFontConfiguration* configuration, const Vec2& imageOffset)
    : _configuration(configuration), _imageOffset(imageOffset.x / Director::getInstance()->getContentScaleFactor(),
                                                  imageOffset.y / Director::getInstance()->getContentScaleFactor()),
      _fontSize(static_cast<float>(configuration->fontSize))
{
    _configuration->retain();
}

FontFNT::~FontFNT()
{
    _configuration->release();
}

void FontFNT::purgeCachedData()
{
    if (!configurations) {
        return;
    }
    for (auto& entry : *configurations) {
        entry.second->release();
    }
    configurations.reset();
}

// Fonts already made keep the description they were built with; the new one reaches fonts created
// afterwards. If the new parse fails, the name stays out of the cache and the texture is not
// reloaded.
void FontFNT::reloadBMFontResource(const std::string& fntFilePath)
{
    auto& cache = configurationCache();
    const auto found = cache.find(fntFilePath);
    if (found != cache.end()) {
        found->second->release();
        cache.erase(found);
    }
    BMFontConfiguration* configuration = parseAndCache(fntFilePath);
    TextureCache* textures = Director::getInstance()->getTextureCache();
    if (configuration && textures) {
        textures->reloadTexture(configuration->atlasName);
    }
}

int FontFNT::getOriginalFontSize() const
{
    return _configuration->fontSize;
}

int FontFNT::getHorizontalKerningForChars(char32_t firstChar, char32_t secondChar) const
{
    const auto& kerning = _configuration->kerningDictionary;
    const auto found = kerning.find(BMFontConfiguration::kerningKey(firstChar, secondChar));
    return found == kerning.end() ? 0 : found->second;
}

// Entry i is the adjustment between letters i - 1 and i, so entry 0 is 0. The array comes from
// new[] and belongs to the caller. The letter count is set even when null is returned.
int* FontFNT::getHorizontalKerningForTextUTF32(const std::u32string& text, int& outNumLetters) const
{
    outNumLetters = static_cast<int>(text.size());
    if (text.empty()) {
        return nullptr;
    }
    int* kerning = new (std::nothrow) int[text.size()];
    if (!kerning) {
        return nullptr;
    }
    kerning[0] = 0;
    for (size_t i = 1; i < text.size(); ++i) {
        kerning[i] = getHorizontalKerningForChars(text[i - 1], text[i]);
    }
    return kerning;
}

FontAtlas* FontFNT::createFontAtlas()
{
    const auto* characters = _configuration->getCharacterSet();
    if (_configuration->fontDefDictionary.empty() || !characters || characters->empty() ||
        _configuration->commonHeight == 0) {
        return nullptr;
    }
    auto* atlas = new FontAtlas(*this);
    const float originalSize = static_cast<float>(_configuration->fontSize);
    // Scales the line height when the font size was changed: size 48 on a description made for 32
    // gives 1.5, so a common height of 40 becomes 60. Equal sizes take 1 without dividing, which
    // also covers a description whose size is 0.
    const float factor = std::fabs(_fontSize - originalSize) < kFloatEpsilon ? 1.0f : _fontSize / originalSize;
    atlas->setLineHeight(static_cast<float>(_configuration->commonHeight) * factor);

    const float scale = Director::getInstance()->getContentScaleFactor();
    for (const auto& [code, def] : _configuration->fontDefDictionary) {
        // Characters beyond the Basic Multilingual Plane get no letter definition.
        if (code > 65535) {
            continue;
        }
        FontLetterDefinition letter;
        letter.U = def.rect.origin.x / scale + _imageOffset.x;
        letter.V = def.rect.origin.y / scale + _imageOffset.y;
        letter.width = def.rect.size.width / scale;
        letter.height = def.rect.size.height / scale;
        letter.offsetX = def.xOffset;
        letter.offsetY = def.yOffset;
        letter.validDefinition = true;
        letter.xAdvance = def.xAdvance;
        atlas->addLetterDefinition(code, letter);
    }
    Texture2D* page = pageImage(*_configuration);
    if (!page) {
        // The atlas was made in this call, so it is given up here rather than returned without a
        // page.
        atlas->release();
        return nullptr;
    }
    atlas->addTexture(page, 0);
    return atlas;
}

} // namespace kite
