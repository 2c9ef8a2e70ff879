/*
 * Converts between RGB pixels and 8-byte ETC1 blocks, one 4 × 4 block at a time. Decoding reads
 * two big-endian words, rebuilds a base colour for each half block and adds one of four modifiers
 * per pixel. Encoding searches instead: it averages the halves in both orientations, tries the
 * eight modifier rows on each half and keeps the block with the smaller summed error. The
 * candidate handed along carries the bits and score gathered so far, so the first half is settled
 * before the second. The image functions cut the picture into blocks and trim those at the right
 * and bottom edges.
 */
#include "platform/ETC1.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/ByteOrder.h"

namespace kite {

namespace {

constexpr size_t kEtc1BlockBytes = 8;
constexpr size_t kDecodedBlockBytes = 48;

// Intensity modifiers per table codeword, as (+a, +b, -a, -b), indexed by
// (most significant index bit << 1) | least significant bit.
constexpr int kModifierTable[8][4] = {
    {2, 8, -2, -8},     {5, 17, -5, -17},   {9, 29, -9, -29},     {13, 42, -13, -42},
    {18, 60, -18, -60}, {24, 80, -24, -80}, {33, 106, -33, -106}, {47, 183, -47, -183},
};

// Entry i is i read as a 3-bit two's complement number: code 3 stays 3 and code 5 means -3.
constexpr int kDeltaTable[8] = {0, 1, 2, 3, -4, -3, -2, -1};

void writeBE32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    }
}

// A base plus a modifier can leave the byte range: 250 + 47 = 297 becomes 255 here, where a bare
// cast would wrap it to 41.
uint8_t clamp255(int v)
{
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// Repeats the top bits in the freed low bits so that the full range is reached: 16 gives 132 and
// 31 gives 255, where a plain shift would stop at 248.
uint8_t expand5(uint32_t v)
{
    return static_cast<uint8_t>((v << 3) | (v >> 2));
}
// Multiplying by 17 writes the nibble twice, so 0xA becomes 0xAA.
uint8_t expand4(uint32_t v)
{
    return static_cast<uint8_t>(v * 17);
}
uint8_t expand6(uint32_t v)
{
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}

// The 5-bit base plus its 3-bit signed delta, wrapping within 5 bits.
uint8_t expandDelta(uint32_t base, uint32_t delta)
{
    // The mask keeps the sum inside the range of expand5: base 30 with delta 3 gives 33, which
    // wraps to 1.
    return expand5(static_cast<uint32_t>(static_cast<int>(base) + kDeltaTable[delta & 7]) & 0x1F);
}

// Maps 0..255 onto 0..levels, rounding c × levels / 255 to nearest without a division. For c = 128
// and levels = 31, x is 3968 and (3968 + 128 + 15) >> 8 is 16.
uint32_t reduce(uint8_t c, uint32_t levels)
{
    uint32_t x = c * levels;
    return (x + 128 + (x >> 8)) >> 8;
}

// Pixel i (0 to 7) of a half block: the left and right columns pairs, or with
// flip the top and bottom row pairs.
void halfBlockPixel(int i, bool second, bool flipped, int* x, int* y)
{
    // Pixel 5 of the second half is (3, 1) unflipped and (2, 3) flipped.
    if (flipped) {
        *x = i >> 1;
        *y = (second ? 2 : 0) + (i & 1);
    } else {
        *x = (second ? 2 : 0) + (i >> 2);
        *y = i & 3;
    }
}

void etc1DecodeSubblock(uint8_t* out, const uint8_t base[3], const int* modifiers, uint32_t low, bool second,
                        bool flipped)
{
    for (int i = 0; i < 8; ++i) {
        int x, y;
        halfBlockPixel(i, second, flipped, &x, &y);
        // Indices are stored column by column, but the output runs row by row. Pixel (2, 1) has k
        // = 9, so its index takes bit 9 as the low bit and bit 25 as the high bit, while its
        // colour goes to offset 18.
        int k = y + x * 4;
        int index = static_cast<int>(((low >> k) & 1) | ((low >> (k + 15)) & 2));
        int delta = modifiers[index];
        uint8_t* q = out + 3 * (x + 4 * y);
        for (int c = 0; c < 3; ++c) {
            q[c] = clamp255(base[c] + delta);
        }
    }
}

// Average colour of a half block, always divided by 8.
void etc1AverageSubblockColor(const uint8_t* in, uint32_t inMask, uint8_t* colour, bool flipped, bool second)
{
    int sum[3] = {0, 0, 0};
    for (int i = 0; i < 8; ++i) {
        int x, y;
        halfBlockPixel(i, second, flipped, &x, &y);
        int at = x + 4 * y;
        if ((inMask & (1u << at)) == 0) {
            continue;
        }
        for (int c = 0; c < 3; ++c) {
            sum[c] += in[3 * at + c];
        }
    }
    for (int c = 0; c < 3; ++c) {
        // Adding 4 rounds to nearest. The sum is at most 8 × 255 = 2040, so the result fits a
        // byte.
        colour[c] = static_cast<uint8_t>((sum[c] + 4) >> 3);
    }
}

// Tries the eight codewords for one half block, starting from `start`.
ETC1Candidate bestCodeword(const uint8_t* in, uint32_t inMask, const ETC1Candidate& start, bool second, bool flipped,
                           const uint8_t* baseColors)
{
    ETC1Candidate best{0, 0, std::numeric_limits<uint32_t>::max()};
    // The codeword of the first half sits in bits 5 to 7 of the high word, that of the second in
    // bits 2 to 4. It is ORed in, so those bits must still be zero in start.
    const int shift = second ? 2 : 5;
    for (uint32_t i = 0; i < 8; ++i) {
        // Each trial begins again from start's index bits and score, so nothing set by a rejected
        // codeword leaks into the next one.
        ETC1Candidate candidate{start.high | (i << shift), start.low, start.score};
        etc1SubblockError(in, inMask, &candidate, second, flipped, baseColors, kModifierTable[i]);
        if (candidate.score < best.score) {
            best = candidate;
        }
    }
    return best;
}

ETC1Candidate etc1EncodeBlockOrientation(const uint8_t* in, uint32_t inMask, const uint8_t colours[6], bool flipped)
{
    uint32_t high = flipped ? 1 : 0;
    uint8_t baseColors[6];
    uint32_t c5[6];
    for (int c = 0; c < 6; ++c) {
        c5[c] = reduce(colours[c], 31);
    }
    int d[3];
    for (int c = 0; c < 3; ++c) {
        d[c] = static_cast<int>(c5[c + 3]) - static_cast<int>(c5[c]);
    }
    // One channel outside -4..3 sends the whole block to the 4-bit form, because a single bit
    // selects the layout for all three channels.
    bool differential = std::all_of(d, d + 3, [](int v) { return v >= -4 && v <= 3; });
    if (differential) {
        high |= 2;
        for (int c = 0; c < 3; ++c) {
            high |= c5[c] << (27 - 8 * c);
            // A first value of 10 and a second of 8 give d = -2, stored as 6, which kDeltaTable
            // turns back into -2.
            high |= (static_cast<uint32_t>(d[c]) & 7) << (24 - 8 * c);
            // The search measures errors against the expanded colours, which are the ones the
            // decoder will rebuild, not against the averages.
            baseColors[c] = expand5(c5[c]);
            baseColors[c + 3] = expand5(c5[c + 3]);
        }
    } else {
        for (int c = 0; c < 3; ++c) {
            uint32_t first = reduce(colours[c], 15), second = reduce(colours[c + 3], 15);
            high |= first << (28 - 8 * c);
            high |= second << (24 - 8 * c);
            baseColors[c] = expand4(first);
            baseColors[c + 3] = expand4(second);
        }
    }
    ETC1Candidate first = bestCodeword(in, inMask, ETC1Candidate{high, 0, 0}, false, flipped, baseColors);
    // Starting from the first half's result makes this score cover the whole block and leaves the
    // index bits of both halves in the low word.
    return bestCodeword(in, inMask, first, true, flipped, baseColors + 3);
}

} // namespace

void etc1DecodeBlock(const uint8_t* in, uint8_t* out)
{
    const uint32_t high = bytes::readBE32(in);
    const uint32_t low = bytes::readBE32(in + 4);
    uint8_t base1[3], base2[3];
    if ((high & 2) != 0) {
        for (int c = 0; c < 3; ++c) {
            uint32_t v = (high >> (27 - 8 * c)) & 0x1F;
            base1[c] = expand5(v);
            // The shifted word still carries higher bits; expandDelta masks the delta to 3 bits
            // itself.
            base2[c] = expandDelta(v, high >> (24 - 8 * c));
        }
    } else {
        for (int c = 0; c < 3; ++c) {
            base1[c] = expand4((high >> (28 - 8 * c)) & 0xF);
            base2[c] = expand4((high >> (24 - 8 * c)) & 0xF);
        }
    }
    const bool flipped = (high & 1) != 0;
    etc1DecodeSubblock(out, base1, kModifierTable[(high >> 5) & 7], low, false, flipped);
    etc1DecodeSubblock(out, base2, kModifierTable[(high >> 2) & 7], low, true, flipped);
}

int etc1DecodeImage(const uint8_t* in, size_t inLength, uint8_t* out, uint32_t width, uint32_t height,
                    uint32_t pixelSize, uint32_t stride)
{
    if (pixelSize < 2 || pixelSize > 3) {
        return -1;
    }
    const uint32_t encodedWidth = (width + 3) & ~3u;
    const uint32_t encodedHeight = (height + 3) & ~3u;
    // An image without pixels succeeds before the input pointer is looked at, so null is accepted
    // for it.
    if (encodedWidth == 0 || encodedHeight == 0) {
        return 0;
    }
    if (in == nullptr || inLength < etc1GetEncodedDataSize(width, height)) {
        return -1;
    }

    uint8_t block[kDecodedBlockBytes];
    for (uint32_t y = 0; y < encodedHeight; y += 4) {
        // y is a multiple of 4 below the rounded height and so below height itself, which keeps
        // the subtraction from wrapping. A height of 6 gives 4 rows, then 2.
        const uint32_t rows = std::min(4u, height - y);
        for (uint32_t x = 0; x < encodedWidth; x += 4) {
            const uint32_t columns = std::min(4u, width - x);
            etc1DecodeBlock(in, block);
            in += kEtc1BlockBytes;
            for (uint32_t r = 0; r < rows; ++r) {
                const uint8_t* q = block + 3 * 4 * r;
                uint8_t* p = out + size_t(pixelSize) * x + size_t(stride) * (y + r);
                if (pixelSize == 3) {
                    std::memcpy(p, q, 3 * columns);
                    continue;
                }
                for (uint32_t cx = 0; cx < columns; ++cx, q += 3, p += 2) {
                    // Pure red packs to 0xF800 and is stored low byte first, as 00 F8.
                    uint32_t pixel = ((q[0] >> 3u) << 11) | ((q[1] >> 2u) << 5) | (q[2] >> 3u);
                    p[0] = static_cast<uint8_t>(pixel);
                    p[1] = static_cast<uint8_t>(pixel >> 8);
                }
            }
        }
    }
    return 0;
}

void etc1SubblockError(const uint8_t* in, uint32_t inMask, ETC1Candidate* candidate, bool second, bool flipped,
                       const uint8_t* baseColors, const int* modifiers)
{
    uint32_t score = candidate->score;
    for (int i = 0; i < 8; ++i) {
        int x, y;
        halfBlockPixel(i, second, flipped, &x, &y);
        const int at = x + 4 * y;
        if ((inMask & (1u << at)) == 0) {
            continue;
        }
        const uint8_t* pixel = in + 3 * at;
        uint32_t bestError = std::numeric_limits<uint32_t>::max();
        int bestIndex = 0;
        for (int m = 0; m < 4; ++m) {
            int dr = clamp255(baseColors[0] + modifiers[m]) - pixel[0];
            int dg = clamp255(baseColors[1] + modifiers[m]) - pixel[1];
            int db = clamp255(baseColors[2] + modifiers[m]) - pixel[2];
            // Green weighs most and blue least. One pixel adds at most 10 × 255 × 255 = 650250, so
            // sixteen of them fit the 32-bit score.
            auto error = static_cast<uint32_t>(3 * dr * dr + 6 * dg * dg + db * db);
            if (error < bestError) {
                bestError = error;
                bestIndex = m;
            }
        }
        const int bit = x * 4 + y;
        // Index bits are set but not cleared here, so the low word must come in with this half's
        // bits at zero.
        if ((bestIndex & 1) != 0) {
            candidate->low |= 1u << bit;
        }
        if ((bestIndex & 2) != 0) {
            candidate->low |= 1u << (bit + 16);
        }
        score += bestError;
    }
    candidate->score = score;
}

void etc1EncodeBlock(const uint8_t* in, uint32_t inMask, uint8_t* out)
{
    uint8_t colours[6], flippedColours[6];
    etc1AverageSubblockColor(in, inMask, colours, false, false);
    etc1AverageSubblockColor(in, inMask, colours + 3, false, true);
    etc1AverageSubblockColor(in, inMask, flippedColours, true, false);
    etc1AverageSubblockColor(in, inMask, flippedColours + 3, true, true);
    ETC1Candidate best = etc1EncodeBlockOrientation(in, inMask, colours, false);
    ETC1Candidate flipped = etc1EncodeBlockOrientation(in, inMask, flippedColours, true);
    // On a tie the unflipped layout is kept.
    if (flipped.score < best.score) {
        best = flipped;
    }
    writeBE32(out, best.high);
    writeBE32(out + 4, best.low);
}

int etc1EncodeImage(const uint8_t* in, uint32_t width, uint32_t height, uint32_t pixelSize, uint32_t stride,
                    uint8_t* out)
{
    if (pixelSize < 2 || pixelSize > 3) {
        return -1;
    }
    // Masks by number of rows and columns in use; their AND selects the filled corner of the
    // block. For 3 columns and 2 rows, 0x7777 & 0xFF is 0x77.
    static constexpr uint32_t kRowMask[5] = {0, 0xF, 0xFF, 0xFFF, 0xFFFF};
    static constexpr uint32_t kColumnMask[5] = {0, 0x1111, 0x3333, 0x7777, 0xFFFF};
    const uint32_t encodedWidth = (width + 3) & ~3u;
    const uint32_t encodedHeight = (height + 3) & ~3u;
    if (encodedWidth == 0 || encodedHeight == 0) {
        return 0;
    }

    uint8_t block[kDecodedBlockBytes];
    for (uint32_t y = 0; y < encodedHeight; y += 4) {
        const uint32_t rows = std::min(4u, height - y);
        for (uint32_t x = 0; x < encodedWidth; x += 4) {
            const uint32_t columns = std::min(4u, width - x);
            const uint32_t mask = kColumnMask[columns] & kRowMask[rows];
            // An edge block fills only part of the buffer, so the pixels of the previous block are
            // cleared first.
            std::memset(block, 0, sizeof block);
            for (uint32_t r = 0; r < rows; ++r) {
                uint8_t* q = block + 3 * 4 * r;
                const uint8_t* p = in + size_t(pixelSize) * x + size_t(stride) * (y + r);
                if (pixelSize == 3) {
                    std::memcpy(q, p, 3 * columns);
                    continue;
                }
                for (uint32_t cx = 0; cx < columns; ++cx, q += 3, p += 2) {
                    uint32_t pixel = uint32_t(p[1]) << 8 | p[0];
                    q[0] = expand5(pixel >> 11);
                    q[1] = expand6((pixel >> 5) & 0x3F);
                    q[2] = expand5(pixel & 0x1F);
                }
            }
            etc1EncodeBlock(block, mask, out);
            out += kEtc1BlockBytes;
        }
    }
    return 0;
}

uint32_t etc1GetEncodedDataSize(uint32_t width, uint32_t height)
{
    // Sixteen pixels take 8 bytes, hence half the rounded area: 5 × 3 rounds to 8 × 4 = 32 and
    // needs 16 bytes, two blocks.
    return (((width + 3) & ~3u) * ((height + 3) & ~3u)) >> 1;
}

} // namespace kite
