/*
 * Turns a file path into a URI for SQLite, escaping it byte by byte and adding query parameters
 * only for a replay.
 */
#include "history/HistoryFileUri.h"

#include <cstdio>
#include <filesystem>

namespace {

bool passesUnescaped(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
}

} // namespace

std::string historyFileUri(const std::string& path, HistoryFileAccess access)
{
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) {
        absolute = path;
    }
    // "file://" and an absolute path: a path that itself starts with "//"
    // is then never read as an authority.
    std::string uri = "file://";
    // Taken unsigned, so that a byte above 127 formats as two digits: 0xE9 gives %E9.
    for (const unsigned char c : absolute.string()) {
        if (passesUnescaped(c)) {
            uri += static_cast<char>(c);
        } else {
            // Room for '%', two digits and the terminator: a space becomes %20.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            uri += escaped;
        }
    }
    // Added after the escaping, so that its '?' and '&' keep their meaning as separators.
    if (access == HistoryFileAccess::replay) {
        uri += "?mode=ro&immutable=1";
    }
    return uri;
}
