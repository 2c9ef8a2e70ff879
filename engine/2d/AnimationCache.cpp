#include "2d/AnimationCache.h"

#include "base/RefHolding.h"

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
    releaseAndClear(animationCache);
}

} // namespace kite
