#pragma once

#include "base/Ref.h"

#include <map>
#include <string>

namespace kite {

class Texture2D;

// The textures loaded so far, by key; each is retained by the cache.
class TextureCache : public Ref {
public:
    TextureCache() = default;
    ~TextureCache() override;

    // Stops and joins the loader thread if it runs; the director calls it
    // before it releases the cache.
    void waitForQuit();

    // The texture of the image file, loaded and cached under its full path
    // on first use; null when the file cannot be found or decoded.
    Texture2D* addImage(const std::string& path);
    // Decodes the file again into its cached texture (loading it when it is
    // not cached yet).
    bool reloadTexture(const std::string& fileName);
    Texture2D* getTextureForKey(const std::string& key) const;
    // Releases and forgets every texture that only the cache still holds.
    void removeOrphanTextures();
    // One line per cached texture, then a total line.
    std::string dumpDebugInfo() const;

private:
    std::map<std::string, Texture2D*> _textures;
};

} // namespace kite
