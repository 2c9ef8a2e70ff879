#pragma once

// The lines the engine's log forwards while a test has set keepLoggedLine
// as its forwarder; the test clears them before it starts to look. Lines may
// come from any thread: a test whose own threads log while it looks reads
// them through clearLoggedLines and loggedLinesWith, which take the lock.

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace kite::test {

inline std::mutex loggedLinesMutex;
inline std::vector<std::string> loggedLines;

inline void keepLoggedLine(const char* line)
{
    const std::lock_guard<std::mutex> lock(loggedLinesMutex);
    loggedLines.emplace_back(line);
}

// How many of the lines hold the text.
inline size_t countLinesWith(const std::vector<std::string>& lines, const std::string& part)
{
    return static_cast<size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& line) { return line.find(part) != std::string::npos; }));
}

inline void clearLoggedLines()
{
    const std::lock_guard<std::mutex> lock(loggedLinesMutex);
    loggedLines.clear();
}

// How many of the lines logged so far hold the text.
inline size_t loggedLinesWith(const std::string& part)
{
    const std::lock_guard<std::mutex> lock(loggedLinesMutex);
    return countLinesWith(loggedLines, part);
}

} // namespace kite::test
