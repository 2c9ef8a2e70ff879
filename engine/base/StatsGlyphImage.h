#pragma once

#include <cstddef>

namespace kite {

// The PNG the frame statistics draw their characters from, built into the
// program: 999 x 54 pixels, 8-bit RGBA, cells of 12 x 32 pixels from "."
// (code 46) upward in one row.
void statsGlyphImageData(const unsigned char** data, std::size_t* length);
std::size_t statsGlyphImageLength();

} // namespace kite
