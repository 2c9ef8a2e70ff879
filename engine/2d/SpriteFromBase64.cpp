/*
 * Turns base64 text into an image, the image into a texture and the texture into a sprite. Both
 * entry points share the decoding step; one goes through the director's texture cache, the other
 * makes a new texture at every call. A failure at any step gives null.
 */
#include "2d/SpriteFromBase64.h"

#include "2d/Sprite.h"
#include "base/Director.h"
#include "platform/Base64.h"
#include "renderer/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

#include <cstdlib>
#include <new>

namespace kite::utils {

namespace {

// The decoded image with one reference for the caller, or null.
Image* decodeImage(const std::string& base64)
{
    unsigned char* bytes = nullptr;
    const int length =
        base64Decode(reinterpret_cast<const unsigned char*>(base64.data()), static_cast<uint32_t>(base64.size()), &bytes);
    Image* image = nullptr;
    if (bytes && length > 0) {
        image = new (std::nothrow) Image;
        if (image && !image->initWithImageData(bytes, length)) {
            image->release();
            image = nullptr;
        }
    }
    // Freed on success and failure alike; free() accepts null, so a failed decode needs no branch
    // of its own.
    std::free(bytes);
    return image;
}

} // namespace

Sprite* createSpriteFromBase64(const std::string& base64, const std::string& key)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Texture2D* texture = cache->getTextureForKey(key);
    // On a hit the text is not decoded at all, so a key must stand for one image: another text
    // under the same key gets the first one's texture.
    if (!texture) {
        Image* image = decodeImage(base64);
        if (!image) {
            return nullptr;
        }
        texture = cache->addImage(image, key);
        image->release();
    }
    return texture ? Sprite::createWithTexture(texture) : nullptr;
}

Sprite* createSpriteFromBase64Uncached(const std::string& base64)
{
    Image* image = decodeImage(base64);
    if (!image) {
        return nullptr;
    }
    Sprite* sprite = nullptr;
    auto* texture = new (std::nothrow) Texture2D;
    if (texture && texture->initWithImage(image)) {
        sprite = Sprite::createWithTexture(texture);
    }
    // Gives up this function's own reference, also when initWithImage failed and no sprite was
    // made.
    if (texture) {
        texture->release();
    }
    image->release();
    return sprite;
}

} // namespace kite::utils
