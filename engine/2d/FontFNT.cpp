#include "2d/FontFNT.h"

namespace kite {

void FontFNT::purgeCachedData()
{
    // Nothing is cached yet: text rendering keeps no bitmap-font configurations so far.
}

} // namespace kite
