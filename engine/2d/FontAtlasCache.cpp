#include "2d/FontAtlasCache.h"

namespace kite {

void FontAtlasCache::purgeCachedData()
{
    // Nothing is cached yet: text rendering keeps no font atlases so far.
}

} // namespace kite
