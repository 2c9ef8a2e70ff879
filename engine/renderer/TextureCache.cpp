#include "renderer/TextureCache.h"

#include "base/RefHolding.h"
#include "base/StringUtils.h"
#include "platform/FileUtils.h"
#include "renderer/Image.h"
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

namespace {

// Decodes the file into the texture; false when either step fails.
bool loadInto(Texture2D* texture, const std::string& fullPath)
{
    auto* image = new Image();
    const bool loaded = image->initWithImageFile(fullPath) && texture->initWithImage(image);
    image->release();
    return loaded;
}

} // namespace

Texture2D* TextureCache::addImage(const std::string& path)
{
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(path);
    if (fullPath.empty()) {
        return nullptr;
    }
    if (Texture2D* cached = getTextureForKey(fullPath)) {
        return cached;
    }
    auto* texture = new Texture2D();
    if (!loadInto(texture, fullPath)) {
        texture->release();
        return nullptr;
    }
    _textures[fullPath] = texture;
    return texture;
}

bool TextureCache::reloadTexture(const std::string& fileName)
{
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(fileName);
    Texture2D* texture = fullPath.empty() ? nullptr : getTextureForKey(fullPath);
    return texture ? loadInto(texture, fullPath) : addImage(fileName) != nullptr;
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
