#include "2d/FontAtlasCache.h"

#include "2d/FontAtlas.h"
#include "2d/FontCharMap.h"
#include "2d/FontFNT.h"
#include "2d/FontFreeType.h"
#include "2d/TTFConfig.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "renderer/Texture2D.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <unordered_map>
#include <vector>

namespace kite {

namespace {

// The map lives for the whole process; at exit its storage is freed
// without releasing the atlases, which may outlive the engine's services.
std::unordered_map<std::string, FontAtlas*>& atlasMap()
{
    static std::unordered_map<std::string, FontAtlas*> map;
    return map;
}

// Atlases taken out of the map by a running purge and still held by it,
// so the labels' releases during the purge reach them.
std::vector<FontAtlas*>& atlasesBeingPurged()
{
    static std::vector<FontAtlas*> atlases;
    return atlases;
}

// Labels rasterise at font size x the screen's density: when the density
// changes, every label takes a fresh atlas at the new one.
[[maybe_unused]] const bool atlasPurgeOnDensityChange =
    (GLView::setDensityChangeHandler(&FontAtlasCache::purgeCachedData), true);

// A key prefix cut at 255 characters, as every key is formatted.
[[gnu::format(printf, 1, 2)]] std::string keyPrefix(const char* format, ...)
{
    char buffer[255];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// Atlases the cache gave up while holders that did not hear of it (a purge
// as the director ends, after its listeners are gone; an unload) still hold
// them, so those holders' releases still reach them.
std::vector<FontAtlas*>& atlasesLetGo()
{
    static std::vector<FontAtlas*> atlases;
    return atlases;
}

// Drops the cache's own reference to an atlas it no longer lists.
void letGo(FontAtlas* atlas)
{
    if (atlas->getReferenceCount() > 1) {
        atlasesLetGo().push_back(atlas);
    }
    atlas->release();
}

std::string mapped(const std::string& name)
{
    return FileUtils::getInstance()->getMappedFilename(name);
}

// The cached atlas under the key, or the one the font makes, cached.
template <typename MakeFont>
FontAtlas* cachedOrNew(const std::string& key, MakeFont makeFont)
{
    auto& map = atlasMap();
    const auto found = map.find(key);
    if (found != map.end()) {
        return found->second;
    }
    Font* font = makeFont();
    FontAtlas* atlas = font ? font->createFontAtlas() : nullptr;
    if (atlas) {
        map[key] = atlas;
    }
    return atlas;
}

} // namespace

std::string FontAtlasCache::keyForTTF(const TTFConfig& config)
{
    const bool distanceField = config.distanceFieldEnabled && config.outlineSize <= 0;
    return keyPrefix(distanceField ? "df %.2f %d " : "%.2f %d ", config.fontSize, config.outlineSize) +
           mapped(config.fontFilePath);
}

std::string FontAtlasCache::keyForFNT(const std::string& fontFileName, const Vec2& imageOffset)
{
    return keyPrefix("%.2f %.2f ", imageOffset.x, imageOffset.y) + mapped(fontFileName);
}

std::string FontAtlasCache::keyForCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
{
    return keyPrefix("name:%p_%d_%d_%d", static_cast<void*>(texture->getBackendTexture()), itemWidth, itemHeight,
                     startCharMap);
}

std::string FontAtlasCache::keyForCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                          int startCharMap)
{
    return keyPrefix("%d %d %d ", itemWidth, itemHeight, startCharMap) + charMapFile;
}

FontAtlas* FontAtlasCache::getFontAtlasTTF(const TTFConfig* config)
{
    const bool distanceField = config->distanceFieldEnabled && config->outlineSize <= 0;
    return cachedOrNew(keyForTTF(*config), [&] {
        return FontFreeType::create(mapped(config->fontFilePath), config->fontSize, config->glyphs,
                                    config->customGlyphs.c_str(), distanceField,
                                    static_cast<float>(config->outlineSize));
    });
}

FontAtlas* FontAtlasCache::getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset)
{
    return cachedOrNew(keyForFNT(fontFileName, imageOffset),
                       [&] { return FontFNT::create(mapped(fontFileName), imageOffset); });
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& plistFile)
{
    return cachedOrNew(plistFile, [&] { return FontCharMap::create(plistFile); });
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
{
    if (!texture) {
        return nullptr;
    }
    return cachedOrNew(keyForCharMap(texture, itemWidth, itemHeight, startCharMap),
                       [&] { return FontCharMap::create(texture, itemWidth, itemHeight, startCharMap); });
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                               int startCharMap)
{
    return cachedOrNew(keyForCharMap(charMapFile, itemWidth, itemHeight, startCharMap),
                       [&] { return FontCharMap::create(charMapFile, itemWidth, itemHeight, startCharMap); });
}

bool FontAtlasCache::releaseFontAtlas(FontAtlas* atlas)
{
    if (!atlas) {
        return false;
    }
    auto& purging = atlasesBeingPurged();
    if (std::find(purging.begin(), purging.end(), atlas) != purging.end()) {
        atlas->release();
        return true;
    }
    auto& map = atlasMap();
    const auto found = std::find_if(map.begin(), map.end(), [&](const auto& entry) { return entry.second == atlas; });
    if (found == map.end()) {
        auto& given = atlasesLetGo();
        const auto held = std::find(given.begin(), given.end(), atlas);
        if (held == given.end()) {
            return false;
        }
        if (atlas->getReferenceCount() == 1) {
            given.erase(held);
        }
        atlas->release();
        return true;
    }
    if (atlas->getReferenceCount() == 1) {
        map.erase(found);
    }
    atlas->release();
    return true;
}

void FontAtlasCache::purgeCachedData()
{
    auto entries = std::move(atlasMap());
    atlasMap().clear();
    auto& purging = atlasesBeingPurged();
    for (const auto& entry : entries) {
        purging.push_back(entry.second);
    }
    // Each atlas stays held by the cache through its own purge: the labels
    // give their references back on the purge event and fetch fresh
    // atlases on the reset event, which land in the emptied map.
    for (const auto& entry : entries) {
        FontAtlas* atlas = entry.second;
        if (atlas->getReferenceCount() != 1) {
            atlas->purgeTexturesAtlas();
        }
        purging.erase(std::find(purging.begin(), purging.end(), atlas));
        letGo(atlas);
    }
}

void FontAtlasCache::reloadFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset)
{
    const std::string key = keyPrefix("%.2f %.2f ", imageOffset.x, imageOffset.y) + fontFileName;
    auto& map = atlasMap();
    const auto found = map.find(key);
    if (found != map.end()) {
        letGo(found->second);
        map.erase(found);
    }
    FontFNT::reloadBMFontResource(fontFileName);
    FontFNT* font = FontFNT::create(fontFileName, imageOffset);
    FontAtlas* atlas = font ? font->createFontAtlas() : nullptr;
    if (atlas) {
        map[key] = atlas;
    }
}

void FontAtlasCache::unloadFontAtlasTTF(const std::string& fontFileName)
{
    std::erase_if(atlasMap(), [&](const auto& entry) {
        if (entry.first.find(fontFileName) == std::string::npos) {
            return false;
        }
        letGo(entry.second);
        return true;
    });
}

bool FontAtlasCache::contains(const std::string& key)
{
    return atlasMap().count(key) != 0;
}

size_t FontAtlasCache::size()
{
    return atlasMap().size();
}

} // namespace kite
