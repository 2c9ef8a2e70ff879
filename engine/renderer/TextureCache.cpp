#include "renderer/TextureCache.h"

#include "base/RefHolding.h"
#include "base/StringUtils.h"
#include "renderer/Texture2D.h"

namespace kite {

TextureCache::~TextureCache()
{
    releaseAll(_textures);
}

void TextureCache::waitForQuit()
{
    // Textures load on the main thread only so far: there is no loader
    // thread to stop.
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const
{
    auto found = _textures.find(key);
    return found == _textures.end() ? nullptr : found->second;
}

void TextureCache::removeOrphanTextures()
{
    releaseUnused(_textures);
}

std::string TextureCache::dumpDebugInfo() const
{
    std::string info;
    for (const auto& entry : _textures) {
        info += StringUtils::format("\"%s\" rc=%u\n", entry.first.c_str(), entry.second->getReferenceCount());
    }
    info += StringUtils::format("TextureCache dumpDebugInfo: %zu textures", _textures.size());
    return info;
}

} // namespace kite
