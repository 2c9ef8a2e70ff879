#pragma once

// Software decoder for S3TC (DXT1, DXT3, DXT5) textures to RGBA8888 bytes.

#include <cstddef>
#include <cstdint>

namespace kite {

enum class S3TCDecodeFlag {
    DXT1 = 1,
    DXT3 = 3,
    DXT5 = 5,
};

// Bytes of one 4 × 4 block: 8 for DXT1, 16 for DXT3 and DXT5.
size_t s3tcBlockBytes(S3TCDecodeFlag mode);

// Decodes a width × height image into `out` (width × height × 4 bytes, rows
// of width pixels); the partial blocks at the right and bottom edges fill the
// pixels that lie inside the image. False, with nothing written, for another
// mode or when `inLength` is shorter than the blocks need.
bool s3tcDecode(const uint8_t* in, size_t inLength, uint8_t* out, int width, int height, S3TCDecodeFlag mode);

// Decodes one 8-byte colour block into 16 row-major pixels; `alpha` is the
// block's 64-bit alpha word (DXT3, DXT5), unused for DXT1.
void s3tcDecodeBlock(const uint8_t* colourBlock, uint8_t* out, uint64_t alpha, S3TCDecodeFlag mode);

} // namespace kite
