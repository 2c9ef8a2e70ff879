#include "renderer/backend/ProgramCache.h"

#include "base/RefHolding.h"

#include <new>

namespace kite::backend {

namespace {
ProgramCache* programCache = nullptr;
}

ProgramCache* ProgramCache::getInstance()
{
    if (!programCache) {
        programCache = new (std::nothrow) ProgramCache;
    }
    return programCache;
}

void ProgramCache::destroyInstance()
{
    releaseAndClear(programCache);
}

} // namespace kite::backend
