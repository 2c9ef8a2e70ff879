#pragma once

// Software decoder for PVRTC textures at 2 or 4 bits per pixel to RGBA8888.
// Blocks are 8 × 4 (2 bits) or 4 × 4 (4 bits) pixels, 8 bytes each, stored
// in twiddled order; colours are interpolated across neighbouring blocks,
// which wrap around the image edges.

#include <cstddef>
#include <cstdint>

namespace kite {

// Bytes of a width × height image: at least 2 × 2 blocks.
size_t pvrtcDataBytes(int width, int height, bool twoBit);

// Decodes into `out` (width × height × 4 bytes). False, with nothing
// written, unless width and height are powers of two and `inLength` holds
// pvrtcDataBytes.
bool pvrtcDecompress(const uint8_t* in, size_t inLength, int width, int height, uint8_t* out, bool twoBit);

} // namespace kite
