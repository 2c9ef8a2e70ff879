#pragma once

// The ETC1 block codec (the Khronos ETC1 RGB8 format): decoding of blocks
// and whole images, and an encoder. A block is 8 bytes for 4 × 4 pixels; a
// decoded block is 48 bytes of R, G, B, pixel (x, y) at 3 × (x + 4y).

#include <cstddef>
#include <cstdint>

namespace kite {

// One candidate encoding of a block while the encoder searches.
struct ETC1Candidate {
    uint32_t high;  // colours, table codewords, differential and flip bits
    uint32_t low;   // pixel indices
    uint32_t score; // summed error
};

void etc1DecodeBlock(const uint8_t* in, uint8_t* out);

// Decodes an image of ETC1 blocks (rows of blocks covering the width rounded
// up to 4) into RGB888 (pixelSize 3) or little-endian RGB565 (pixelSize 2)
// rows `stride` bytes apart. 0 on success; -1 for another pixel size or when
// `inLength` is shorter than the blocks need.
int etc1DecodeImage(const uint8_t* in, size_t inLength, uint8_t* out, uint32_t width, uint32_t height,
                    uint32_t pixelSize, uint32_t stride);

// Encodes the pixels of `in` (48-byte RGB block) that `inMask` selects (bit
// x + 4y) into 8 bytes.
void etc1EncodeBlock(const uint8_t* in, uint32_t inMask, uint8_t* out);

// Encodes an RGB888 or RGB565 image into etc1GetEncodedDataSize bytes. 0, or
// -1 for another pixel size.
int etc1EncodeImage(const uint8_t* in, uint32_t width, uint32_t height, uint32_t pixelSize, uint32_t stride,
                    uint8_t* out);

uint32_t etc1GetEncodedDataSize(uint32_t width, uint32_t height);

// Adds to the candidate's score, for each pixel of the chosen half block that
// `inMask` selects, the least error over the four modifiers, and sets that
// pixel's index bits.
void etc1SubblockError(const uint8_t* in, uint32_t inMask, ETC1Candidate* candidate, bool second, bool flipped,
                       const uint8_t* baseColors, const int* modifiers);

} // namespace kite
