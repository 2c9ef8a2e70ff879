#pragma once

// Runs a shell command for a test and returns what it printed on standard
// output; `ok` tells whether it exited with status 0.

#include <cstdio>
#include <string>

namespace kite::test {

inline std::string runCommand(const std::string& command, bool* ok = nullptr)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        if (ok != nullptr)
            *ok = false;
        return output;
    }
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0)
        output.append(chunk, n);
    int status = pclose(pipe);
    if (ok != nullptr)
        *ok = status == 0;
    return output;
}

// The interpreter that has Debian's python3-* packages (Pillow).
inline const char* python() { return "/usr/bin/python3"; }

} // namespace kite::test
