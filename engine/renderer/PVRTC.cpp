/*
 * Rebuilds each output pixel from the four blocks whose centres surround it. pvrtcDecompress goes
 * through the pixels row by row and keeps those blocks unpacked in one Neighbourhood, refilling a
 * quadrant when its block changes. A block supplies two colours, A and B, and modulation values;
 * both colours are interpolated between the blocks and then blended by the pixel's weight.
 * pvrtcDataBytes and the decoder must count blocks alike, because the length check made with it is
 * what bounds the reads from the input.
 */
#include "renderer/PVRTC.h"

#include <algorithm>
#include <bit>

#include "platform/BlockImage.h"

namespace kite {

namespace {

constexpr int kPvrtcBlockBytes = 8;
constexpr int kBlockHeight = 4;
// Weights are eighths of colour B: 0 gives pure A and 8 pure B.
constexpr int kWeights[4] = {0, 3, 5, 8};
// Used by 4-bit blocks whose mode bit is set; value 2 blends halfway and also makes the pixel
// transparent.
constexpr int kPunchThroughWeights[4] = {0, 4, 4, 8};

// Five bits of red, green and blue, four of alpha.
struct Colour {
    int channel[4];
};

// Repeating the top bit at the bottom stretches the range fully: 0 stays 0, 8 becomes 17 and 15
// becomes 31.
int widen4To5(uint32_t v)
{
    return int((v << 1) | (v >> 3));
}

// Colour A: the low half of the colour word without its mode bit.
Colour colourA(uint32_t word)
{
    const uint32_t c = word & 0xFFFE;
    // The top bit selects an opaque colour with alpha 15. Otherwise three bits hold alpha, doubled
    // to at most 14. Blue has one bit less than in colour B because the mode bit takes its lowest
    // place.
    if ((c & 0x8000) != 0) {
        return {{int((c >> 10) & 31), int((c >> 5) & 31), widen4To5((c >> 1) & 15), 15}};
    }
    const uint32_t b3 = (c >> 1) & 7;
    return {
        {widen4To5((c >> 8) & 15), widen4To5((c >> 4) & 15), int((b3 << 2) | (b3 >> 1)), int(((c >> 12) & 7) << 1)}};
}

// Colour B: the high half of the colour word.
Colour colourB(uint32_t word)
{
    const uint32_t c = word >> 16;
    if ((c & 0x8000) != 0) {
        return {{int((c >> 10) & 31), int((c >> 5) & 31), int(c & 31), 15}};
    }
    return {{widen4To5((c >> 8) & 15), widen4To5((c >> 4) & 15), widen4To5(c & 15), int(((c >> 12) & 7) << 1)}};
}

// Interleaves the coordinates' bits, y in the even places and x in the odd ones, and puts what
// remains of the longer side on top. With 4 × 2 blocks, block (3, 1) gives 3 from the lowest bits
// plus 1 << 2, so 7. Both counts must be powers of two.
size_t twiddle(int bx, int by, int blocksAcross, int blocksDown)
{
    const int smaller = std::min(blocksAcross, blocksDown);
    size_t index = 0;
    int bit = 0;
    for (; (1 << bit) < smaller; ++bit) {
        index |= size_t((by >> bit) & 1) << (2 * bit);
        index |= size_t((bx >> bit) & 1) << (2 * bit + 1);
    }
    const size_t high = size_t(blocksDown < blocksAcross ? bx : by) >> bit;
    return index | high << (2 * bit);
}

// Four blocks around the pixels being decoded: top left, top right, bottom
// left, bottom right, laid out on a grid of 2 × 2 blocks.
struct Neighbourhood {
    int bx = -1; // the top-left block's coordinates
    int by = -1;
    // No real block has these coordinates or indices, so the first pixel unpacks all four
    // quadrants.
    size_t blocks[4] = {SIZE_MAX, SIZE_MAX, SIZE_MAX, SIZE_MAX};
    Colour a[4];
    Colour b[4];
    int values[8][16];
    int modes[8][16];

    // Fills one quarter of the grid: bit 0 of the quadrant selects the right half and bit 1 the
    // bottom half. The first four bytes of a block are modulation, the last four the colours and
    // the mode bit.
    void unpack(const uint8_t* in, int quadrant, int blockWidth, bool twoBit)
    {
        const uint8_t* block = in + size_t(kPvrtcBlockBytes) * blocks[quadrant];
        const auto modulation = static_cast<uint32_t>(readBlockLE(block, 4));
        const auto colour = static_cast<uint32_t>(readBlockLE(block + 4, 4));
        a[quadrant] = colourA(colour);
        b[quadrant] = colourB(colour);
        const int mode = int(colour & 1);
        const int left = (quadrant & 1) * blockWidth;
        const int top = (quadrant >> 1) * kBlockHeight;
        int carried = 0;
        for (int y = 0; y < kBlockHeight; ++y) {
            for (int x = 0; x < blockWidth; ++x) {
                int value = 0;
                if (!twoBit) {
                    value = int((modulation >> (2 * (y * 4 + x))) & 3);
                } else if (mode == 0) {
                    value = ((modulation >> (y * 8 + x)) & 1) != 0 ? 3 : 0;
                } else if (((x ^ y) & 1) == 0) {
                    // In this mode 16 of the 32 pixels, in a checkerboard, carry two bits each,
                    // and carried counts them. The others stay 0 here and get their weight from
                    // their neighbours in pvrtcDecompress.
                    value = int((modulation >> (2 * carried++)) & 3);
                }
                values[top + y][left + x] = value;
                modes[top + y][left + x] = mode;
            }
        }
    }

    int weight(int x, int y) const { return kWeights[values[y][x]]; }
};

} // namespace

size_t pvrtcDataBytes(int width, int height, bool twoBit)
{
    const int blockWidth = twoBit ? 8 : 4;
    // A 4 × 4 image at 4 bits still takes 2 × 2 blocks, so 32 bytes.
    return size_t(std::max(2, width / blockWidth)) * size_t(std::max(2, height / kBlockHeight)) * kPvrtcBlockBytes;
}

bool pvrtcDecompress(const uint8_t* in, size_t inLength, int width, int height, uint8_t* out, bool twoBit)
{
    // The wrapping below masks with width - 1 and height - 1, which works for powers of two alone.
    if (width <= 0 || height <= 0 || !std::has_single_bit(unsigned(width)) || !std::has_single_bit(unsigned(height))) {
        return false;
    }
    if (in == nullptr || inLength < pvrtcDataBytes(width, height, twoBit)) {
        return false;
    }
    const int blockWidth = twoBit ? 8 : 4;
    const int half = blockWidth / 2;
    const int blocksAcross = std::max(2, width / blockWidth);
    const int blocksDown = std::max(2, height / kBlockHeight);

    Neighbourhood around;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Shifting by half a block finds the block whose centre lies up and left of the pixel.
            // At 4 bits and width 8, x = 0 gives (-2 & 7) / 4 = 1, the last block, and its right
            // neighbour wraps to 0.
            const int bx = ((x - half) & (width - 1)) / blockWidth;
            const int by = ((y - 2) & (height - 1)) / kBlockHeight;
            if (bx != around.bx || by != around.by) {
                around.bx = bx;
                around.by = by;
                const int bx1 = (bx + 1) & (blocksAcross - 1);
                const int by1 = (by + 1) & (blocksDown - 1);
                const size_t blocks[4] = {
                    twiddle(bx, by, blocksAcross, blocksDown), twiddle(bx1, by, blocksAcross, blocksDown),
                    twiddle(bx, by1, blocksAcross, blocksDown), twiddle(bx1, by1, blocksAcross, blocksDown)};
                for (int q = 0; q < 4; ++q) {
                    if (around.blocks[q] == blocks[q]) {
                        continue;
                    }
                    around.blocks[q] = blocks[q];
                    around.unpack(in, q, blockWidth, twoBit);
                }
            }

            // Places the pixel between the four centres: at 4 bits, x & 3 of 2, 3, 0, 1 becomes gx
            // 2, 3, 4, 5 and u 0 to 3.
            const int gx = (x & (blockWidth - 1)) | ((~x & half) << 1);
            const int gy = (y & 3) | ((~y & 2) << 1);
            const int u = gx - half;
            const int v = gy - 2;
            int channels[2][4];
            for (int c = 0; c < 4; ++c) {
                const Colour* sets[2] = {around.a, around.b};
                for (int s = 0; s < 2; ++s) {
                    const Colour* q = sets[s];
                    const int t1 = q[0].channel[c] * blockWidth + u * (q[1].channel[c] - q[0].channel[c]);
                    const int t2 = q[2].channel[c] * blockWidth + u * (q[3].channel[c] - q[2].channel[c]);
                    // The sum is scaled by 4 × blockWidth. The shifts bring both rates to the same
                    // range, and adding the top bits fills it up to 255: at 4 bits, 31 × 16 = 496,
                    // halved to 248, plus 7; alpha 15 × 16 = 240, plus 15.
                    int value = 4 * t1 + v * (t2 - t1);
                    if (c < 3) {
                        value >>= twoBit ? 2 : 1;
                        value += value >> 5;
                    } else {
                        if (twoBit) {
                            value >>= 1;
                        }
                        value += value >> 4;
                    }
                    channels[s][c] = value;
                }
            }

            const int value = around.values[gy][gx];
            int weight = kWeights[value];
            bool punchThrough = false;
            if (around.modes[gy][gx] != 0) {
                if (!twoBit) {
                    weight = kPunchThroughWeights[value];
                    punchThrough = value == 2;
                } else if (((gx ^ gy) & 1) != 0) {
                    // Averages the four direct neighbours, which carry stored values, rounding to
                    // nearest: 8, 8, 5 and 3 give 26 / 4 = 6. gx runs from 4 to 11 and gy from 2
                    // to 5 here, so the neighbours stay inside the grid.
                    weight = (around.weight(gx, gy - 1) + around.weight(gx, gy + 1) + around.weight(gx - 1, gy) +
                              around.weight(gx + 1, gy) + 2) /
                             4;
                }
            }
            uint8_t* p = out + (size_t(y) * size_t(width) + size_t(x)) * 4;
            for (int c = 0; c < 4; ++c) {
                const int a = channels[0][c];
                // With A at 100, B at 200 and weight 3 this gives (800 + 300) >> 3 = 137.
                p[c] = static_cast<uint8_t>((8 * a + weight * (channels[1][c] - a)) >> 3);
            }
            if (punchThrough) {
                p[3] = 0;
            }
        }
    }
    return true;
}

} // namespace kite
