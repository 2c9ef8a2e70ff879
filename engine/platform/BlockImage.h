#pragma once

// The walk shared by the decoders of 4 × 4 block textures: blocks row by
// row, each row of blocks covering the width rounded up to 4, decoded into
// RGBA8888 rows of `width` pixels. Blocks at the right and bottom edges are
// partial: only their pixels inside the image are written, so levels of any
// size, 1 × 1 included, decode whole.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kite {

constexpr size_t kBlockPixelBytes = 4 * 4 * 4;

inline uint64_t readBlockLE(const uint8_t* p, int bytes)
{
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = v << 8 | p[i];
    }
    return v;
}

// The eight alpha values of an interpolated-alpha block: six steps between
// a0 and a1 when a0 is above a1 (or equal, with `sixStepsWhenEqual`),
// otherwise four steps, then 0 and 255. Integer division throughout.
inline void interpolatedAlphaTable(unsigned a0, unsigned a1, bool sixStepsWhenEqual, unsigned table[8])
{
    table[0] = a0;
    table[1] = a1;
    if (a0 > a1 || (sixStepsWhenEqual && a0 == a1)) {
        for (unsigned i = 1; i <= 6; ++i) {
            table[i + 1] = ((7 - i) * a0 + i * a1) / 7;
        }
    } else {
        for (unsigned i = 1; i <= 4; ++i) {
            table[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        }
        table[6] = 0;
        table[7] = 255;
    }
}

// Bytes of blocks a width × height image needs; 0 for an empty one.
inline size_t blockImageBytes(int width, int height, size_t blockBytes)
{
    if (width <= 0 || height <= 0) {
        return 0;
    }
    return size_t((width + 3) / 4) * size_t((height + 3) / 4) * blockBytes;
}

// `decodeBlock(block, pixels)` turns `blockBytes` bytes into 4 rows of 4
// RGBA8888 pixels (64 bytes). False, with nothing written, when `inLength`
// is shorter than the blocks need.
template <class DecodeBlock>
bool decodeBlockImage(const uint8_t* in, size_t inLength, uint8_t* out, int width, int height, size_t blockBytes,
                      DecodeBlock decodeBlock)
{
    if (width <= 0 || height <= 0) {
        return true;
    }
    if (in == nullptr || inLength < blockImageBytes(width, height, blockBytes)) {
        return false;
    }
    uint8_t block[kBlockPixelBytes];
    const size_t stride = size_t(width) * 4;
    for (int y = 0; y < height; y += 4) {
        const int rows = std::min(4, height - y);
        for (int x = 0; x < width; x += 4, in += blockBytes) {
            decodeBlock(in, block);
            const size_t columnBytes = size_t(std::min(4, width - x)) * 4;
            for (int r = 0; r < rows; ++r) {
                std::memcpy(out + size_t(y + r) * stride + size_t(x) * 4, block + r * 16, columnBytes);
            }
        }
    }
    return true;
}

} // namespace kite
