#pragma once

#include "base/Ref.h"

namespace kite::backend {

// The cache of GPU programs built from pairs of shader sources. Created on
// first use; the director's reset destroys it.
class ProgramCache : public Ref {
public:
    static ProgramCache* getInstance();
    // Releases the singleton and forgets it; the next getInstance builds a
    // new, empty cache.
    static void destroyInstance();

protected:
    ProgramCache() = default;
    ~ProgramCache() override = default;
};

} // namespace kite::backend
