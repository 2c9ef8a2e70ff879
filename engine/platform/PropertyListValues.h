#pragma once

#include "appkit/PropertyList.h"
#include "base/Value.h"

#include <optional>

namespace kite {

// Between engine values and property-list objects. A value without a
// property-list form (none, an integer-key map, at any depth) gives nullopt.
std::optional<appkit::PlistValue> plistFromValue(const Value& value);
// Strings, booleans, integers (cut to 32 bits), reals (as doubles), arrays
// and dictionaries convert; data and dates become none.
Value valueFromPlist(const appkit::PlistValue& object);

} // namespace kite
