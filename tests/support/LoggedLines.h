#pragma once

// The lines the engine's log forwards while a test has set keepLoggedLine
// as its forwarder; the test clears them before it starts to look.

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace kite::test {

inline std::vector<std::string> loggedLines;

inline void keepLoggedLine(const char* line) { loggedLines.emplace_back(line); }

// How many of the lines hold the text.
inline size_t countLinesWith(const std::vector<std::string>& lines, const std::string& part)
{
    return static_cast<size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& line) { return line.find(part) != std::string::npos; }));
}

} // namespace kite::test
