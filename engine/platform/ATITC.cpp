/*
 * Turns ATITC blocks into RGBA8888 pixels on the CPU. atitcDecode checks the format and hands
 * decodeBlockImage a callback, which splits each block into its alpha and colour bytes.
 * atitcDecodeBlock then fills a whole 4 × 4 tile, and the walk copies out the part inside the
 * image, so the block decoder needs no edge handling.
 */
#include "platform/ATITC.h"

#include "platform/BlockImage.h"

namespace kite {

namespace {

constexpr size_t kAtitcBlockBytes = 8;

// Decodes one colour block (and the alpha block before it, if any) into 4 rows
// of 4 RGBA8888 pixels. The colours are worked out as words
// A << 24 | R << 16 | G << 8 | B.
void atitcDecodeBlock(const uint8_t* alphaBlock, const uint8_t* colourBlock, uint8_t* out, ATITCFormat format)
{
    const uint32_t c0 = static_cast<uint32_t>(readBlockLE(colourBlock, 2));
    const uint32_t c1 = static_cast<uint32_t>(readBlockLE(colourBlock + 2, 2));
    const uint32_t indices = static_cast<uint32_t>(readBlockLE(colourBlock + 4, 4));

    // Red sits in bits 16-23 and blue in bits 0-7, so one multiplication serves both and the gap
    // takes the carries. Red starts at bit 10 in c0 but at bit 11 in c1, hence the shifts by 9 and
    // 8.
    const uint32_t rb0 = ((c0 << 3) | (c0 << 9)) & 0xF800F8;
    const uint32_t rb1 = ((c1 << 3) | (c1 << 8)) & 0xF800F8;
    uint32_t g0 = (c0 << 6) & 0xFC00;
    uint32_t g1 = (c1 << 5) & 0xFC00;
    g0 += (g0 >> 6) & 0x300;
    g1 += (g1 >> 6) & 0x300;
    // Without an alpha block the pixel loop adds 0, so opacity must come from here; with one, the
    // top byte stays free for it.
    const uint32_t a = format == ATITCFormat::ATITC_RGB ? 255u << 24 : 0;

    uint32_t colours[4];
    if ((c0 & 0x8000) == 0) {
        colours[0] = rb0 + g0 + a;
        colours[3] = rb1 + g1 + a;
        // 21 / 64 stands in for a third: channels of 248 and 0 give (496 * 21) >> 6 = 162.
        colours[1] = ((((2 * rb0 + rb1) * 21) >> 6) & 0xFF00FF) + ((((2 * g0 + g1) * 21) >> 6) & 0xFF00) + a;
        colours[2] = ((((rb0 + 2 * rb1) * 21) >> 6) & 0xFF00FF) + ((((g0 + 2 * g1) * 21) >> 6) & 0xFF00) + a;
    } else {
        colours[2] = rb0 + g0 + a;
        colours[3] = rb1 + g1 + a;
        colours[1] = ((rb0 - (rb1 >> 2)) & 0xFF00FF) + ((g0 - (g1 >> 2)) & 0xFF00) + a;
        // The opaque alpha is left out too, so in ATITC_RGB this index gives transparent black.
        colours[0] = 0;
    }

    const uint64_t alphaBits = alphaBlock != nullptr ? readBlockLE(alphaBlock, 8) : 0;
    unsigned alphaTable[8] = {};
    if (format == ATITCFormat::ATITC_INTERPOLATED_ALPHA) {
        // The first two bytes are the end points, so the indices start at bit 16. Equal ends take
        // the six-step branch: 100 and 100 fill all eight entries with 100, where the other branch
        // would end in 0 and 255.
        interpolatedAlphaTable(alphaBlock[0], alphaBlock[1], true, alphaTable);
    }

    for (int i = 0; i < 16; ++i) {
        uint32_t colour = colours[(indices >> (2 * i)) & 3];
        uint32_t alpha;
        if (format == ATITCFormat::ATITC_INTERPOLATED_ALPHA) {
            alpha = alphaTable[(alphaBits >> (16 + 3 * i)) & 7];
        } else {
            // Multiplying by 17 spreads 0-15 over 0-255: 8 becomes 136.
            alpha = static_cast<uint32_t>((alphaBits >> (4 * i)) & 0xF) * 0x11;
        }
        const uint32_t pixel = (alpha << 24) + colour;
        uint8_t* p = out + 4 * i;
        p[0] = static_cast<uint8_t>(pixel >> 16);
        p[1] = static_cast<uint8_t>(pixel >> 8);
        p[2] = static_cast<uint8_t>(pixel);
        p[3] = static_cast<uint8_t>(pixel >> 24);
    }
}

} // namespace

bool atitcDecode(const uint8_t* in, size_t inLength, uint8_t* out, int width, int height, ATITCFormat format)
{
    if (format != ATITCFormat::ATITC_RGB && format != ATITCFormat::ATITC_EXPLICIT_ALPHA &&
        format != ATITCFormat::ATITC_INTERPOLATED_ALPHA) {
        return false;
    }
    const bool hasAlpha = format != ATITCFormat::ATITC_RGB;
    return decodeBlockImage(in, inLength, out, width, height, hasAlpha ? 2 * kAtitcBlockBytes : kAtitcBlockBytes,
                            [&](const uint8_t* block, uint8_t* pixels) {
                                if (hasAlpha) {
                                    atitcDecodeBlock(block, block + kAtitcBlockBytes, pixels, format);
                                } else {
                                    atitcDecodeBlock(nullptr, block, pixels, format);
                                }
                            });
}

} // namespace kite
