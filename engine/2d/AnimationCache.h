#pragma once

#include "base/Ref.h"

namespace kite {

// The named animations loaded so far. Created on first use; the director's
// reset destroys it.
class AnimationCache : public Ref {
public:
    static AnimationCache* getInstance();
    static void destroyInstance();

protected:
    AnimationCache() = default;
};

} // namespace kite
