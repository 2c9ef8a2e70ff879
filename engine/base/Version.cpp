/*
 * Returns a string literal, so callers must not free it.
 */
#include "base/Version.h"

namespace kite {

const char* engineVersion()
{
    return "kite-1.0";
}

} // namespace kite
