#include "platform/ATITC.h"

namespace kite {

namespace {

constexpr size_t kBlockBytes = 8;

uint64_t readLE(const uint8_t* p, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

// The eight alpha values of an interpolated-alpha block.
void interpolatedAlphas(uint32_t a0, uint32_t a1, uint32_t table[8]) {
    table[0] = a0;
    table[1] = a1;
    if (a0 >= a1) {
        for (uint32_t i = 1; i <= 6; ++i) table[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        for (uint32_t i = 1; i <= 4; ++i) table[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        table[6] = 0;
        table[7] = 255;
    }
}

// Decodes one colour block (and the alpha block before it, if any) into 4 rows
// of 4 pixels, `stride` pixels apart.
void atitcDecodeBlock(const uint8_t* alphaBlock, const uint8_t* colourBlock, uint32_t* out, int stride,
                      ATITCFormat format) {
    const uint32_t c0 = static_cast<uint32_t>(readLE(colourBlock, 2));
    const uint32_t c1 = static_cast<uint32_t>(readLE(colourBlock + 2, 2));
    const uint32_t indices = static_cast<uint32_t>(readLE(colourBlock + 4, 4));

    const uint32_t rb0 = ((c0 << 3) | (c0 << 9)) & 0xF800F8;
    const uint32_t rb1 = ((c1 << 3) | (c1 << 8)) & 0xF800F8;
    uint32_t g0 = (c0 << 6) & 0xFC00;
    uint32_t g1 = (c1 << 5) & 0xFC00;
    g0 += (g0 >> 6) & 0x300;
    g1 += (g1 >> 6) & 0x300;
    const uint32_t a = format == ATITCFormat::ATITC_RGB ? 255u << 24 : 0;

    uint32_t colours[4];
    if ((c0 & 0x8000) == 0) {
        colours[0] = rb0 + g0 + a;
        colours[3] = rb1 + g1 + a;
        colours[1] = ((((2 * rb0 + rb1) * 21) >> 6) & 0xFF00FF) + ((((2 * g0 + g1) * 21) >> 6) & 0xFF00) + a;
        colours[2] = ((((rb0 + 2 * rb1) * 21) >> 6) & 0xFF00FF) + ((((g0 + 2 * g1) * 21) >> 6) & 0xFF00) + a;
    } else {
        colours[2] = rb0 + g0 + a;
        colours[3] = rb1 + g1 + a;
        colours[1] = ((rb0 - (rb1 >> 2)) & 0xFF00FF) + ((g0 - (g1 >> 2)) & 0xFF00) + a;
        colours[0] = 0;
    }

    const uint64_t alphaBits = alphaBlock != nullptr ? readLE(alphaBlock, 8) : 0;
    uint32_t alphaTable[8] = {};
    if (format == ATITCFormat::ATITC_INTERPOLATED_ALPHA) interpolatedAlphas(alphaBlock[0], alphaBlock[1], alphaTable);

    for (int i = 0; i < 16; ++i) {
        uint32_t colour = colours[(indices >> (2 * i)) & 3];
        uint32_t alpha;
        if (format == ATITCFormat::ATITC_INTERPOLATED_ALPHA) {
            alpha = alphaTable[(alphaBits >> (16 + 3 * i)) & 7];
        } else {
            alpha = static_cast<uint32_t>((alphaBits >> (4 * i)) & 0xF) * 0x11;
        }
        out[(i / 4) * stride + i % 4] = (alpha << 24) + colour;
    }
}

}  // namespace

bool atitcDecode(const uint8_t* in, size_t inLength, uint32_t* out, int width, int height, ATITCFormat format) {
    if (format != ATITCFormat::ATITC_RGB && format != ATITCFormat::ATITC_EXPLICIT_ALPHA &&
        format != ATITCFormat::ATITC_INTERPOLATED_ALPHA) {
        return false;
    }
    if (width < 4 || height < 4) return true;
    const bool hasAlpha = format != ATITCFormat::ATITC_RGB;
    const size_t blockBytes = hasAlpha ? 2 * kBlockBytes : kBlockBytes;
    const size_t blocksAcross = static_cast<size_t>(width / 4);
    const size_t blocksDown = static_cast<size_t>(height / 4);
    if (in == nullptr || inLength / blockBytes < blocksAcross * blocksDown) return false;

    for (size_t by = 0; by < blocksDown; ++by) {
        for (size_t bx = 0; bx < blocksAcross; ++bx) {
            const uint8_t* alpha = hasAlpha ? in : nullptr;
            const uint8_t* colour = hasAlpha ? in + kBlockBytes : in;
            atitcDecodeBlock(alpha, colour, out + by * 4 * static_cast<size_t>(width) + bx * 4, width, format);
            in += blockBytes;
        }
    }
    return true;
}

}  // namespace kite
