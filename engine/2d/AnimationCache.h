#pragma once

#include "base/Map.h"
#include "base/Ref.h"
#include "base/Value.h"

#include <string>

namespace kite {

class Animation;

// The named animations loaded so far, from code or from animation
// description files (property lists) whose frames name sprite frames of
// the sprite-frame cache. Created on first use; the director's reset
// destroys it. Main thread only.
class AnimationCache : public Ref {
public:
    static AnimationCache* getInstance();
    static void destroyInstance();

    bool init() { return true; }

    // Replaces an animation stored under the name.
    void addAnimation(Animation* animation, const std::string& name);
    void removeAnimation(const std::string& name);
    // The stored animation, without a new reference; null when none.
    Animation* getAnimation(const std::string& name) const;

    void addAnimationsWithFile(const std::string& path);
    // The contents of an already read file; path only places the sprite
    // sheets the file names.
    void addAnimationsWithDictionary(const ValueMap& dictionary, const std::string& path);

    // The readers of the two description formats.
    void parseVersion1(const ValueMap& animations);
    void parseVersion2(const ValueMap& animations);

protected:
    AnimationCache() = default;

private:
    Map<std::string, Animation*> _animations;
};

} // namespace kite
