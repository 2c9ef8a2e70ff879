#pragma once

#include <string>

namespace kite {

// True the first time it is called with this key in the run, false after:
// for a failure that would otherwise be said again by every object that
// meets it (every label of a font that does not load). Any thread.
bool firstMention(const std::string& key);

} // namespace kite
