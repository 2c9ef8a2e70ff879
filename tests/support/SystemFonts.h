#pragma once

// The system fonts the tests render text with.

#include <string>

namespace kite::test {

inline const std::string kSansFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

} // namespace kite::test
