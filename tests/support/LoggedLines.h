#pragma once

// The lines the engine's log forwards while a test has set keepLoggedLine
// as its forwarder; the test clears them before it starts to look.

#include <string>
#include <vector>

namespace kite::test {

inline std::vector<std::string> loggedLines;

inline void keepLoggedLine(const char* line) { loggedLines.emplace_back(line); }

} // namespace kite::test
