#pragma once

// Saves what a test drew, RGBA rows from the top, as <name>.png in the
// build tree's tests folder, for a person to look at.

#include "RunCommand.h"

#include <cstddef>
#include <cstdio>
#include <fstream>
#include <string>

namespace kite::test {

inline void savePNG(const std::string& name, const unsigned char* rgba, size_t width, size_t height)
{
    const std::string base = std::string(KITE_BINARY_DIR) + "/tests/" + name;
    {
        std::ofstream raw(base + ".rgba", std::ios::binary);
        raw.write(reinterpret_cast<const char*>(rgba), static_cast<std::streamsize>(width * height * 4));
    }
    const std::string command =
        std::string(python()) + " -c \"from PIL import Image; import sys; Image.frombytes('RGBA', (" +
        std::to_string(width) + ", " + std::to_string(height) +
        "), open(sys.argv[1], 'rb').read()).save(sys.argv[2])\" '" + base + ".rgba' '" + base + ".png'";
    runCommand(command);
    std::remove((base + ".rgba").c_str());
}

} // namespace kite::test
