#pragma once

// Software decoder for ATITC compressed textures (4 × 4 pixel blocks) to
// RGBA8888 bytes.

#include <cstddef>
#include <cstdint>

namespace kite {

enum class ATITCFormat {
    ATITC_RGB = 1,                // colour blocks only
    ATITC_EXPLICIT_ALPHA = 3,     // 4-bit alpha per pixel in front of each colour block
    ATITC_INTERPOLATED_ALPHA = 5, // interpolated alpha in front of each colour block
};

// Decodes a width × height image into `out` (width × height × 4 bytes, rows
// of width pixels); the partial blocks at the right and bottom edges fill the
// pixels that lie inside the image. False, with nothing written, for an
// unknown format or when `inLength` is shorter than the blocks need.
bool atitcDecode(const uint8_t* in, size_t inLength, uint8_t* out, int width, int height, ATITCFormat format);

} // namespace kite
