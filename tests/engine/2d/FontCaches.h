#pragma once

// Leaves the font caches, FreeType and the textures only they held as a
// test found them.

#include "2d/FontAtlasCache.h"
#include "2d/FontFNT.h"
#include "2d/FontFreeType.h"
#include "base/Director.h"
#include "renderer/TextureCache.h"

namespace kite::test {

inline void resetFontCaches()
{
    FontAtlasCache::purgeCachedData();
    FontFNT::purgeCachedData();
    FontFreeType::shutdownFreeType();
    if (TextureCache* textures = Director::getInstance()->getTextureCache()) {
        textures->removeOrphanTextures();
    }
}

} // namespace kite::test
