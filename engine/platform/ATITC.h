#pragma once

// Software decoder for ATITC compressed textures (4 × 4 pixel blocks).
// Decoded pixels are 32-bit values A << 24 | R << 16 | G << 8 | B in the
// machine's byte order.

#include <cstddef>
#include <cstdint>

namespace kite {

enum class ATITCFormat {
    ATITC_RGB = 1,                 // colour blocks only
    ATITC_EXPLICIT_ALPHA = 3,      // 4-bit alpha per pixel in front of each colour block
    ATITC_INTERPOLATED_ALPHA = 5,  // interpolated alpha in front of each colour block
};

// Decodes the whole blocks of a width × height image into `out` (width ×
// height pixels, row stride width). False, with nothing written, for an
// unknown format or when `inLength` is shorter than the blocks need; an
// image smaller than one block decodes nothing.
bool atitcDecode(const uint8_t* in, size_t inLength, uint32_t* out, int width, int height, ATITCFormat format);

}  // namespace kite
