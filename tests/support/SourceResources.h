#pragma once

// The text of a resource as the source tree holds it (res/NAME), for tests
// that compile or compare the shipped files themselves.

#include <fstream>
#include <sstream>
#include <string>

namespace kite::test {

inline std::string sourceResourceText(const std::string& name)
{
    std::ifstream file(std::string(KITE_SOURCE_DIR) + "/res/" + name);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace kite::test
