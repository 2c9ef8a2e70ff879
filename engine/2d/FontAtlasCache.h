#pragma once

#include "base/Vec2.h"

#include <string>

namespace kite {

class FontAtlas;
class Texture2D;
struct TTFConfig;

// The glyph atlases labels share: one atlas per font and parameters, kept
// under a key string. The cache holds the reference each atlas was made
// with; a label retains the atlas it gets and gives it back through
// releaseFontAtlas. Main thread only.
class FontAtlasCache {
public:
    FontAtlasCache() = delete;

    static FontAtlas* getFontAtlasTTF(const TTFConfig* config);
    static FontAtlas* getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset = Vec2::ZERO);
    // From a property list naming the image and the grid.
    static FontAtlas* getFontAtlasCharMap(const std::string& plistFile);
    static FontAtlas* getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    static FontAtlas* getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                          int startCharMap);

    // Gives back one reference to a cached atlas (or one being purged); the
    // entry goes when the cache held the last one. False for an atlas the
    // cache does not know, which is then not released.
    static bool releaseFontAtlas(FontAtlas* atlas);
    // Releases every cached atlas. Atlases labels still hold drop their
    // pages and tell the labels, which fetch fresh atlases; those are
    // cached as usual, so the cache need not be empty afterwards.
    static void purgeCachedData();
    // Reads a bitmap font again and replaces its atlas.
    static void reloadFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset = Vec2::ZERO);
    // Drops every atlas whose key contains the name.
    static void unloadFontAtlasTTF(const std::string& fontFileName);

    // The key an atlas of the request is cached under.
    static std::string keyForTTF(const TTFConfig& config);
    static std::string keyForFNT(const std::string& fontFileName, const Vec2& imageOffset);
    static std::string keyForCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    static std::string keyForCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    // Whether an atlas is cached under the key.
    static bool contains(const std::string& key);
    static size_t size();
};

} // namespace kite
