#include "renderer/TextureCache.h"

#include "base/StringUtils.h"
#include "renderer/Texture2D.h"

namespace kite {

TextureCache::~TextureCache()
{
    for (auto& entry : _textures) {
        entry.second->release();
    }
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

void TextureCache::removeUnusedTextures()
{
    for (auto it = _textures.begin(); it != _textures.end();) {
        if (it->second->getReferenceCount() == 1) {
            it->second->release();
            it = _textures.erase(it);
        } else {
            ++it;
        }
    }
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
