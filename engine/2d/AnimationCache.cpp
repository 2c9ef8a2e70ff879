#include "2d/AnimationCache.h"

#include <new>

namespace kite {

namespace {
AnimationCache* animationCache = nullptr;
}

AnimationCache* AnimationCache::getInstance()
{
    if (!animationCache) {
        animationCache = new (std::nothrow) AnimationCache;
    }
    return animationCache;
}

void AnimationCache::destroyInstance()
{
    if (animationCache) {
        animationCache->release();
        animationCache = nullptr;
    }
}

} // namespace kite
