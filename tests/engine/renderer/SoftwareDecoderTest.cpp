// Software texture decoders, against values worked out by hand from the
// formats' formulas as these decoders compute them.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "../../support/Bytes.h"
#include "platform/ETC1.h"
#include "renderer/PVRTC.h"
#include "renderer/S3TC.h"

namespace {

using kite::test::Bytes;
using kite::test::operator+;
using kite::S3TCDecodeFlag;

Bytes le(uint64_t v, int bytes)
{
    Bytes out;
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return out;
}

Bytes colourBlock(uint16_t c0, uint16_t c1, uint32_t indices) { return le(c0, 2) + le(c1, 2) + le(indices, 4); }

Bytes pixel(const Bytes& image, int width, int x, int y)
{
    const auto at = image.begin() + (y * width + x) * 4;
    return Bytes(at, at + 4);
}

Bytes decode(const Bytes& blocks, int width, int height, S3TCDecodeFlag mode)
{
    Bytes out(size_t(width) * height * 4, 0xAB);
    EXPECT_TRUE(kite::s3tcDecode(blocks.data(), blocks.size(), out.data(), width, height, mode));
    return out;
}

} // namespace

TEST(S3TC, DXT1ColourModes)
{
    // Pixels 0-3 take indices 0, 1, 2, 3.
    const uint32_t ramp = 0xE4;
    // c0 > c1: four colours, index 3 is (c0 + 2 c1) × 21 >> 6 and opaque.
    Bytes out = decode(colourBlock(0xF800, 0x001F, ramp), 4, 4, S3TCDecodeFlag::DXT1);
    EXPECT_EQ(pixel(out, 4, 0, 0), (Bytes{248, 0, 0, 255}));
    EXPECT_EQ(pixel(out, 4, 1, 0), (Bytes{0, 0, 248, 255}));
    EXPECT_EQ(pixel(out, 4, 2, 0), (Bytes{162, 0, 81, 255}));
    EXPECT_EQ(pixel(out, 4, 3, 0), (Bytes{81, 0, 162, 255}));
    // c0 <= c1: three colours and transparent black.
    out = decode(colourBlock(0x001F, 0xF800, ramp), 4, 4, S3TCDecodeFlag::DXT1);
    EXPECT_EQ(pixel(out, 4, 2, 0), (Bytes{124, 0, 124, 255}));
    EXPECT_EQ(pixel(out, 4, 3, 0), (Bytes{0, 0, 0, 0}));
    // Green widens with its top bits: 63 → 255.
    out = decode(colourBlock(0x07E0, 0, 0), 4, 4, S3TCDecodeFlag::DXT1);
    EXPECT_EQ(pixel(out, 4, 3, 3), (Bytes{0, 255, 0, 255}));
}

TEST(S3TC, AlphaBlocks)
{
    // DXT3: 4 bits per pixel times 17; with an alpha block the colours are
    // four even when c0 <= c1.
    const Bytes dxt3 = le(0x8F, 8) + colourBlock(0x001F, 0xF800, 0xC0); // pixel 3 index 3
    Bytes out = decode(dxt3, 4, 4, S3TCDecodeFlag::DXT3);
    EXPECT_EQ(pixel(out, 4, 0, 0)[3], 255);
    EXPECT_EQ(pixel(out, 4, 1, 0)[3], 136);
    EXPECT_EQ(pixel(out, 4, 2, 0)[3], 0);
    EXPECT_EQ(pixel(out, 4, 3, 0), (Bytes{162, 0, 81, 0}));

    struct Case {
        unsigned a0, a1, index, alpha;
    };
    const Case cases[] = {
        {200, 10, 2, (6 * 200 + 10) / 7},
        {200, 10, 7, (200 + 6 * 10) / 7},
        {10, 200, 2, (4 * 10 + 200) / 5},
        {100, 100, 6, 0},
        {100, 100, 7, 255},
        {100, 100, 0, 100},
    };
    for (const Case& c : cases) {
        const uint64_t alpha = c.a0 | c.a1 << 8 | uint64_t(c.index) << 16; // pixel 0's index
        out = decode(le(alpha, 8) + colourBlock(0, 0, 0), 4, 4, S3TCDecodeFlag::DXT5);
        EXPECT_EQ(pixel(out, 4, 0, 0)[3], c.alpha) << c.a0 << " " << c.a1 << " index " << c.index;
    }
}

// Levels smaller than a block, and widths that are not a multiple of 4,
// decode their pixels from partial blocks.
TEST(S3TC, PartialEdgeBlocks)
{
    const Bytes red = colourBlock(0xF800, 0, 0), green = colourBlock(0x07E0, 0, 0);
    const Bytes out = decode(red + green + green + red, 5, 6, S3TCDecodeFlag::DXT1);
    EXPECT_EQ(out.size(), 5u * 6 * 4);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 5; ++x) {
            const bool isRed = (x < 4) == (y < 4);
            EXPECT_EQ(pixel(out, 5, x, y), isRed ? (Bytes{248, 0, 0, 255}) : (Bytes{0, 255, 0, 255})) << x << "," << y;
        }
    }
    EXPECT_EQ(decode(green, 1, 1, S3TCDecodeFlag::DXT1), (Bytes{0, 255, 0, 255}));
    EXPECT_EQ(decode(le(0xF, 8) + green, 2, 1, S3TCDecodeFlag::DXT3), (Bytes{0, 255, 0, 255, 0, 255, 0, 0}));
}

TEST(S3TC, RefusesShortInputAndOtherModes)
{
    const Bytes block = colourBlock(0xF800, 0, 0);
    Bytes out(8 * 8 * 4, 7);
    EXPECT_FALSE(kite::s3tcDecode(block.data(), block.size(), out.data(), 5, 4, S3TCDecodeFlag::DXT1));
    EXPECT_FALSE(kite::s3tcDecode(block.data(), block.size(), out.data(), 4, 4, S3TCDecodeFlag::DXT5));
    EXPECT_FALSE(kite::s3tcDecode(block.data(), block.size(), out.data(), 4, 4, static_cast<S3TCDecodeFlag>(2)));
    EXPECT_EQ(out, Bytes(8 * 8 * 4, 7));
}

namespace {

// An 8 × 8 PVRTC image of 2 × 2 identical blocks: neighbouring blocks then
// interpolate to the block's own colours, which leaves the modulation.
Bytes pvrtcImage(uint32_t modulation, uint32_t colours)
{
    Bytes block = le(modulation, 4) + le(colours, 4);
    return block + block + block + block;
}

// Colour A opaque red (bit 15, red 31), colour B opaque blue.
constexpr uint32_t kRedBlue = 0x801Fu << 16 | 0xFC00u;

Bytes decodePVRTC(const Bytes& data, bool twoBit)
{
    Bytes out(8 * 8 * 4, 0xAB);
    EXPECT_TRUE(kite::pvrtcDecompress(data.data(), data.size(), 8, 8, out.data(), twoBit));
    return out;
}

} // namespace

TEST(PVRTC, FourBitModulation)
{
    // Row 0 of each block: values 2, 0, 3, 1; the rest 0.
    const uint32_t modulation = 2 | 0 << 2 | 3 << 4 | 1 << 6;
    // Mode 0: weights 0, 3, 5, 8 of eight.
    Bytes out = decodePVRTC(pvrtcImage(modulation, kRedBlue), false);
    for (int x0 : {0, 4}) {
        EXPECT_EQ(pixel(out, 8, x0 + 0, 4), (Bytes{95, 0, 159, 255}));
        EXPECT_EQ(pixel(out, 8, x0 + 1, 4), (Bytes{255, 0, 0, 255}));
        EXPECT_EQ(pixel(out, 8, x0 + 2, 4), (Bytes{0, 0, 255, 255}));
        EXPECT_EQ(pixel(out, 8, x0 + 3, 4), (Bytes{159, 0, 95, 255}));
        EXPECT_EQ(pixel(out, 8, x0 + 1, 5), (Bytes{255, 0, 0, 255}));
    }
    // Mode 1 (bit 0 of the colour word): weights 0, 4, 4, 8, and value 2 is
    // punched through.
    out = decodePVRTC(pvrtcImage(modulation, kRedBlue | 1), false);
    EXPECT_EQ(pixel(out, 8, 0, 0), (Bytes{127, 0, 127, 0}));
    EXPECT_EQ(pixel(out, 8, 1, 0), (Bytes{255, 0, 0, 255}));
    EXPECT_EQ(pixel(out, 8, 2, 0), (Bytes{0, 0, 255, 255}));
    EXPECT_EQ(pixel(out, 8, 3, 0), (Bytes{127, 0, 127, 255}));
}

TEST(PVRTC, TwoBitModulationAndRefusals)
{
    // Mode 0 at 2 bits: one bit per pixel, 1 meaning colour B.
    Bytes out = decodePVRTC(pvrtcImage(0xFFFFFFFF, kRedBlue), true);
    EXPECT_EQ(pixel(out, 8, 5, 6), (Bytes{0, 0, 255, 255}));
    out = decodePVRTC(pvrtcImage(0, kRedBlue), true);
    EXPECT_EQ(pixel(out, 8, 5, 6), (Bytes{255, 0, 0, 255}));

    const Bytes data = pvrtcImage(0, kRedBlue);
    Bytes untouched(16 * 16 * 4, 7);
    EXPECT_FALSE(kite::pvrtcDecompress(data.data(), data.size(), 6, 8, untouched.data(), false));
    EXPECT_FALSE(kite::pvrtcDecompress(data.data(), data.size(), 16, 8, untouched.data(), false));
    EXPECT_FALSE(kite::pvrtcDecompress(data.data(), data.size() - 1, 8, 8, untouched.data(), false));
    EXPECT_EQ(untouched, Bytes(16 * 16 * 4, 7));
    EXPECT_EQ(kite::pvrtcDataBytes(8, 8, false), 32u);
    EXPECT_EQ(kite::pvrtcDataBytes(1, 1, true), 32u);
    EXPECT_EQ(kite::pvrtcDataBytes(32, 16, true), 4u * 4 * 8);
}

// A differential block worked by hand: base colours (20, 10, 0) and, with
// deltas (-4, +3, 0), (16, 13, 0) in 5 bits, widened to (165, 82, 0) and
// (132, 107, 0); table codewords 3 (13, 42) and 5 (24, 80); no flip.
TEST(ETC1, DifferentialBlockByHand)
{
    const uint32_t high = 0xA4530076;
    const uint32_t low = 1u << 31 | 1u << 16 | 1u << 6 | 1u;
    const Bytes block = {uint8_t(high >> 24), uint8_t(high >> 16), uint8_t(high >> 8), uint8_t(high),
                         uint8_t(low >> 24),  uint8_t(low >> 16),  uint8_t(low >> 8),  uint8_t(low)};
    Bytes out(4 * 4 * 3);
    ASSERT_EQ(kite::etc1DecodeImage(block.data(), block.size(), out.data(), 4, 4, 3, 12), 0);
    auto at = [&](int x, int y) { return Bytes(out.begin() + (y * 4 + x) * 3, out.begin() + (y * 4 + x) * 3 + 3); };
    EXPECT_EQ(at(0, 0), (Bytes{123, 40, 0}));   // index 3: -42
    EXPECT_EQ(at(1, 2), (Bytes{207, 124, 42})); // index 1: +42
    EXPECT_EQ(at(0, 1), (Bytes{178, 95, 13}));  // index 0: +13
    EXPECT_EQ(at(3, 3), (Bytes{108, 83, 0}));   // right half, index 2: -24
    EXPECT_EQ(at(2, 0), (Bytes{156, 131, 24})); // right half, index 0: +24
}
