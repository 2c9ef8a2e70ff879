#include "2d/SpriteFrameCache.h"

#include "base/RefHolding.h"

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
    releaseAndClear(spriteFrameCache);
}

SpriteFrameCache::~SpriteFrameCache()
{
    releaseAll(_frames);
}

void SpriteFrameCache::removeUnusedSpriteFrames()
{
    releaseUnused(_frames);
}

} // namespace kite
