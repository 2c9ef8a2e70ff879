#pragma once

// Building the engine's property-list values inline, as the loaders would
// have read them from a file.

#include "base/Value.h"

#include <initializer_list>

namespace kite::test {

inline Value mapValue(std::initializer_list<ValueMap::value_type> entries) { return Value(ValueMap(entries)); }

} // namespace kite::test
