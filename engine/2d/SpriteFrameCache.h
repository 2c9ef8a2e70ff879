#pragma once

#include "base/Ref.h"

#include <map>
#include <string>

namespace kite {

// The sprite frames loaded so far, by name; each is retained by the cache.
// Created on first use; the director's reset destroys it.
class SpriteFrameCache : public Ref {
public:
    static SpriteFrameCache* getInstance();
    static void destroyInstance();

    // Releases and forgets the frames that only the cache still holds.
    void removeUnusedSpriteFrames();

protected:
    SpriteFrameCache() = default;
    ~SpriteFrameCache() override;

private:
    std::map<std::string, Ref*> _frames;
};

} // namespace kite
