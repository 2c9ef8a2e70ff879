/*
 * Turns S3TC blocks into RGBA bytes, 16 pixels at a time. s3tcDecode checks the mode and lets
 * decodeBlockImage walk the image; its callback splits each block into alpha word and colour part
 * for s3tcDecodeBlock. That function builds a palette of four colours and looks up each pixel in
 * it.
 */
#include "renderer/S3TC.h"

#include "platform/BlockImage.h"

namespace kite {

namespace {

// Also the size of the alpha word that precedes the colours in DXT3 and DXT5 blocks.
constexpr size_t kColourBlockBytes = 8;

struct WideColour {
    unsigned r, g, b;
};

// Red and blue keep their low three bits zero; green repeats its top bits.
WideColour widen565(unsigned c)
{
    // Green 63 becomes 252 + 3 = 255, while red 31 becomes only 248.
    const unsigned g6 = (c >> 5) & 0x3F;
    return {((c >> 11) & 0x1F) << 3, (g6 << 2) | (g6 >> 4), (c & 0x1F) << 3};
}

} // namespace

size_t s3tcBlockBytes(S3TCDecodeFlag mode)
{
    return mode == S3TCDecodeFlag::DXT1 ? 8 : 16;
}

void s3tcDecodeBlock(const uint8_t* colourBlock, uint8_t* out, uint64_t alpha, S3TCDecodeFlag mode)
{
    const unsigned c0 = static_cast<unsigned>(readBlockLE(colourBlock, 2));
    const unsigned c1 = static_cast<unsigned>(readBlockLE(colourBlock + 2, 2));
    const uint32_t indices = static_cast<uint32_t>(readBlockLE(colourBlock + 4, 4));
    const WideColour a = widen565(c0), b = widen565(c1);
    const bool alphaBlock = mode != S3TCDecodeFlag::DXT1;
    // DXT3 adds its alpha to this base and DXT5 overwrites it, so both start from 0.
    const unsigned base = alphaBlock ? 0 : 255;

    unsigned colours[4][4] = {{a.r, a.g, a.b, base}, {b.r, b.g, b.b, base}};
    if (c0 > c1 || alphaBlock) {
        // Multiplying by 21 and shifting by 6 approximates a third from slightly below: two ends
        // of 255 give 765 * 21 / 64, which is 251.
        colours[2][0] = ((2 * a.r + b.r) * 21) >> 6;
        colours[2][1] = ((2 * a.g + b.g) * 21) >> 6;
        colours[2][2] = ((2 * a.b + b.b) * 21) >> 6;
        colours[3][0] = ((a.r + 2 * b.r) * 21) >> 6;
        colours[3][1] = ((a.g + 2 * b.g) * 21) >> 6;
        colours[3][2] = ((a.b + 2 * b.b) * 21) >> 6;
        colours[2][3] = colours[3][3] = base;
    } else {
        // Here entry 2 is the midpoint, and entry 3 keeps its zeros as transparent black.
        colours[2][0] = (a.r + b.r) >> 1;
        colours[2][1] = (a.g + b.g) >> 1;
        colours[2][2] = (a.b + b.b) >> 1;
        colours[2][3] = base;
    }

    unsigned alphas[8] = {};
    if (mode == S3TCDecodeFlag::DXT5) {
        interpolatedAlphaTable(unsigned(alpha & 0xFF), unsigned((alpha >> 8) & 0xFF), false, alphas);
    }
    for (int i = 0; i < 16; ++i) {
        const unsigned* colour = colours[(indices >> (2 * i)) & 3];
        uint8_t* p = out + 4 * i;
        for (int c = 0; c < 4; ++c) {
            p[c] = static_cast<uint8_t>(colour[c]);
        }
        if (mode == S3TCDecodeFlag::DXT3) {
            // Four bits widen to eight by 17, so 15 gives 255.
            p[3] = static_cast<uint8_t>(p[3] + ((alpha >> (4 * i)) & 0xF) * 17);
        }
        if (mode == S3TCDecodeFlag::DXT5) {
            // The 3-bit indices follow the two end values in the low 16 bits; pixel 15 uses bits
            // 61 to 63.
            p[3] = static_cast<uint8_t>(alphas[(alpha >> (16 + 3 * i)) & 7]);
        }
    }
}

bool s3tcDecode(const uint8_t* in, size_t inLength, uint8_t* out, int width, int height, S3TCDecodeFlag mode)
{
    // s3tcBlockBytes answers 16 for any mode but DXT1, so unknown modes must be refused first.
    if (mode != S3TCDecodeFlag::DXT1 && mode != S3TCDecodeFlag::DXT3 && mode != S3TCDecodeFlag::DXT5) {
        return false;
    }
    const bool alphaBlock = mode != S3TCDecodeFlag::DXT1;
    return decodeBlockImage(in, inLength, out, width, height, s3tcBlockBytes(mode),
                            [&](const uint8_t* block, uint8_t* pixels) {
                                const uint64_t alpha = alphaBlock ? readBlockLE(block, 8) : 0;
                                s3tcDecodeBlock(alphaBlock ? block + kColourBlockBytes : block, pixels, alpha, mode);
                            });
}

} // namespace kite
