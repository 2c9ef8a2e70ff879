/*
 * Helpers over the node tree and base64 images. The two single-node searches share one depth-first
 * walk that stops at its first match, while the bounding box recurses through visible children and
 * unites boxes already in world coordinates. Both sprite makers decode the text through the same
 * step but differ in who keeps the texture: one puts it in the director's texture cache under a
 * key and reuses it, the other leaves it to the sprite alone.
 */
#include "2d/Node.h"
#include "2d/Sprite.h"
#include "base/AffineTransform.h"
#include "base/Director.h"
#include "base/Utils.h"
#include "platform/Base64.h"
#include "renderer/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

#include <cstdlib>
#include <cstring>

namespace kite::utils {

namespace {

// The image a base64 text encodes; null when it decodes to no image.
Image* imageFromBase64(const char* base64)
{
    if (!base64) {
        return nullptr;
    }
    unsigned char* decoded = nullptr;
    const int length = base64Decode(reinterpret_cast<const unsigned char*>(base64),
                                    static_cast<uint32_t>(std::strlen(base64)), &decoded);
    auto* image = new (std::nothrow) Image;
    const bool made = image && decoded && length > 0 && image->initWithImageData(decoded, length);
    // The buffer is needed only until initWithImageData has run, so it is freed on success and
    // failure alike; free accepts the null left when nothing was decoded.
    std::free(decoded);
    if (!made) {
        if (image) {
            image->release();
        }
        return nullptr;
    }
    return image;
}

// Merges box into result, or copies it when it is the first one.
void addBox(Rect& result, bool& any, const Rect& box)
{
    if (any) {
        result.merge(box);
    } else {
        result = box;
        any = true;
    }
}

// match looks among the direct children of the node it is given, so root itself is never a result
// and its direct child wins over a deeper node. Branches are then searched in child order, each to
// its end before the next.
template <typename Match>
Node* findDepthFirst(Node* root, Match match)
{
    if (Node* own = match(root)) {
        return own;
    }
    for (Node* child : root->getChildren()) {
        if (Node* found = findDepthFirst(child, match)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace

std::vector<Node*> findChildren(const Node& node, const std::string& name)
{
    std::vector<Node*> found;
    node.enumerateChildren(name, [&found](Node* child) {
        found.push_back(child);
        return false;
    });
    return found;
}

Node* findChildByName(Node* root, const std::string& name)
{
    if (!root || name.empty()) {
        return nullptr;
    }
    return findDepthFirst(root, [&name](Node* node) { return node->getChildByName(name); });
}

Node* findChildByTag(Node* root, int tag)
{
    if (!root || tag == -1) {
        return nullptr;
    }
    return findDepthFirst(root, [tag](Node* node) { return node->getChildByTag(tag); });
}

// The visibility of node itself is not checked; a hidden child drops out with its whole branch. A
// subtree with no sized node gives a default Rect.
Rect getSubtreeBoundingBox(Node* node)
{
    Rect result;
    bool any = false;
    for (Node* child : node->getChildren()) {
        if (!child->isVisible()) {
            continue;
        }
        const Rect box = getSubtreeBoundingBox(child);
        if (box.size.width > 0 && box.size.height > 0) {
            addBox(result, any, box);
        }
    }
    const Size& size = node->getContentSize();
    if (size.width > 0 && size.height > 0) {
        addBox(result, any,
               rectApplyAffineTransform(Rect(0, 0, size.width, size.height), node->getNodeToWorldAffineTransform()));
    }
    return result;
}

// The cache is asked first: when it knows key, base64 is not decoded at all.
Sprite* createSpriteFromBase64(const char* base64, const char* key)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Texture2D* texture = cache->getTextureForKey(key);
    if (!texture) {
        Image* image = imageFromBase64(base64);
        if (!image) {
            return nullptr;
        }
        texture = cache->addImage(image, key);
        image->release();
    }
    return texture ? Sprite::createWithTexture(texture) : nullptr;
}

Sprite* createUncachedSpriteFromBase64(const char* base64)
{
    Image* image = imageFromBase64(base64);
    if (!image) {
        return nullptr;
    }
    auto* texture = new Texture2D;
    const bool made = texture->initWithImage(image);
    image->release();
    Sprite* sprite = nullptr;
    if (made) {
        texture->setAliasTexParameters();
        sprite = Sprite::createWithTexture(texture);
    }
    // Drops the reference taken by new. A sprite made above keeps the texture alive; otherwise it
    // goes here.
    texture->release();
    return sprite;
}

} // namespace kite::utils
