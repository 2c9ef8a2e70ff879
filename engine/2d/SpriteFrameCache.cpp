#include "2d/SpriteFrameCache.h"

#include <new>

namespace kite {

namespace {
SpriteFrameCache* spriteFrameCache = nullptr;
}

SpriteFrameCache* SpriteFrameCache::getInstance()
{
    if (!spriteFrameCache) {
        spriteFrameCache = new (std::nothrow) SpriteFrameCache;
    }
    return spriteFrameCache;
}

void SpriteFrameCache::destroyInstance()
{
    if (spriteFrameCache) {
        spriteFrameCache->release();
        spriteFrameCache = nullptr;
    }
}

SpriteFrameCache::~SpriteFrameCache()
{
    for (auto& entry : _frames) {
        entry.second->release();
    }
}

void SpriteFrameCache::removeUnusedSpriteFrames()
{
    for (auto it = _frames.begin(); it != _frames.end();) {
        if (it->second->getReferenceCount() == 1) {
            it->second->release();
            it = _frames.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace kite
