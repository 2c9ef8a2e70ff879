#include "2d/FontFreeType.h"

namespace kite {

void FontFreeType::shutdownFreeType()
{
    // Nothing is cached yet: text rendering keeps no TrueType font engine or font files so far.
}

} // namespace kite
