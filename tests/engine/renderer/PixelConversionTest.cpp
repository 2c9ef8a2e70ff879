/*
 * Checks the pixel conversion of TextureUtils and the lookups that describe pixel formats. The
 * conversion tests all go through convert(), which makes the call, copies the result and settles
 * who frees the buffer, so that they can compare plain vectors. Pairs with a formula must give a
 * new buffer in the target format. Pairs that are equal, differ only in name or have no formula
 * must give back the input pointer, together with the format its bytes are then to be read as.
 */
#include "renderer/PixelFormat.h"
#include "renderer/TextureUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

using kite::backend::PixelFormat;

namespace {

// The bytes are a copy, so they stay valid after the converted buffer is freed. sameBuffer records
// that the function returned the input pointer instead of a new allocation.
struct Converted {
    PixelFormat format;
    std::vector<uint8_t> bytes;
    bool sameBuffer;
};

// The converter either allocates its output, which the caller must free, or hands back the input
// pointer. The comparison with input.data() tells the two apart.
Converted convert(const std::vector<uint8_t>& input, PixelFormat from, PixelFormat to)
{
    unsigned char* out = nullptr;
    size_t outLen = 0;
    PixelFormat result = kite::TextureUtils::convertDataToFormat(input.data(), input.size(), from, to, &out, &outLen);
    // The copy and the pointer comparison both have to happen before the buffer is freed below.
    Converted converted{result, std::vector<uint8_t>(out, out + outLen), out == input.data()};
    // When no work was done, out points into the vector of the caller, and freeing it would
    // corrupt the heap.
    if (!converted.sameBuffer) {
        std::free(out);
    }
    return converted;
}

// Stores a 16-bit pixel in the byte order of the host, so a packed value can be written in the
// tables as one number.
std::vector<uint8_t> word(uint16_t value)
{
    std::vector<uint8_t> bytes(2);
    std::memcpy(bytes.data(), &value, 2);
    return bytes;
}

struct Case {
    const char* name;
    std::vector<uint8_t> input;
    PixelFormat from;
    PixelFormat to;
    std::vector<uint8_t> expected;
};

TEST(PixelConversionTest, PixelsConvertByTheFormulaOfTheirPair)
{
    // Narrowing keeps the high bits: grey 200 is 25 in five bits and 50 in six, which packs to
    // 0xCE59 for RGB565. A one-bit alpha is set from 128 upwards, so 128 gives 1 and 127 gives 0.
    // Grey is a weighted sum in which full red counts 76, full green 150 and full blue 29,
    // together 255. Widening four bits multiplies by 17, so 0x1 becomes 17, while five bits are
    // only shifted, so 31 becomes 248 and not 255. A trailing byte that fills no pixel is dropped.
    const Case cases[] = {
        {"I8 to RGB565", {200}, PixelFormat::I8, PixelFormat::RGB565, word(0xCE59)},
        {"I8 to RGBA4444", {200}, PixelFormat::I8, PixelFormat::RGBA4444, word(0xCCCF)},
        {"I8 to RGB5A1", {200}, PixelFormat::I8, PixelFormat::RGB5A1, word(0xCE73)},
        {"I8 to AI88", {200}, PixelFormat::I8, PixelFormat::AI88, {200, 255}},
        {"I8 to RGB888", {7}, PixelFormat::I8, PixelFormat::RGB888, {7, 7, 7}},
        {"RGBA8888 red to I8", {255, 0, 0, 255}, PixelFormat::RGBA8888, PixelFormat::I8, {76}},
        {"RGBA8888 white to I8", {255, 255, 255, 3}, PixelFormat::RGBA8888, PixelFormat::I8, {255}},
        {"RGBA8888 to RGB5A1", {10, 20, 30, 128}, PixelFormat::RGBA8888, PixelFormat::RGB5A1, word(0x0887)},
        {"RGBA8888 to MTL_BGR5A1", {10, 20, 30, 128}, PixelFormat::RGBA8888, PixelFormat::MTL_BGR5A1, word(0x8443)},
        {"RGBA8888 to A8 keeps alpha", {10, 20, 30, 99}, PixelFormat::RGBA8888, PixelFormat::A8, {99}},
        {"RGBA8888 to AI88", {0, 0, 255, 40}, PixelFormat::RGBA8888, PixelFormat::AI88, {29, 40}},
        {"RGBA8888 to RGB888 drops alpha",
         {1, 2, 3, 4, 5, 6, 7, 8},
         PixelFormat::RGBA8888,
         PixelFormat::RGB888,
         {1, 2, 3, 5, 6, 7}},
        {"AI88 to RGB5A1 below half alpha", {100, 127}, PixelFormat::AI88, PixelFormat::RGB5A1, word(0x6318)},
        {"AI88 to A8", {100, 127}, PixelFormat::AI88, PixelFormat::A8, {127}},
        {"AI88 to I8", {100, 127}, PixelFormat::AI88, PixelFormat::I8, {100}},
        {"RGBA4444 to RGBA8888", word(0x1234), PixelFormat::RGBA4444, PixelFormat::RGBA8888, {17, 34, 51, 68}},
        {"RGB565 to RGBA8888", word(0xF81F), PixelFormat::RGB565, PixelFormat::RGBA8888, {248, 0, 248, 255}},
        {"RGB5A1 to MTL_BGR5A1", word(0x8001), PixelFormat::RGB5A1, PixelFormat::MTL_BGR5A1, word(0xC000)},
        {"RGB5A1 to RGBA8888", word(0x8001), PixelFormat::RGB5A1, PixelFormat::RGBA8888, {128, 0, 0, 255}},
        {"RGB888 green to A8 is its luminance", {0, 255, 0}, PixelFormat::RGB888, PixelFormat::A8, {150}},
        {"RGB888 to AI88", {0, 255, 0}, PixelFormat::RGB888, PixelFormat::AI88, {150, 255}},
        {"BGRA8888 to RGBA8888", {1, 2, 3, 4}, PixelFormat::BGRA8888, PixelFormat::RGBA8888, {3, 2, 1, 4}},
        {"A8 to RGBA8888", {9}, PixelFormat::A8, PixelFormat::RGBA8888, {0, 0, 0, 9}},
        {"RGB565 with a trailing odd byte",
         {0x1F, 0xF8, 0x00, 0x00, 0xAB},
         PixelFormat::RGB565,
         PixelFormat::RGBA8888,
         {248, 0, 248, 255, 0, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        Converted converted = convert(c.input, c.from, c.to);
        EXPECT_EQ(converted.format, c.to) << c.name;
        EXPECT_FALSE(converted.sameBuffer) << c.name;
        EXPECT_EQ(converted.bytes, c.expected) << c.name;
    }
}

TEST(PixelConversionTest, PairsWithoutWorkHandBackTheInputItself)
{
    // Six bytes are whole pixels for the one, two and three byte formats below. The content does
    // not matter, as it must come back unchanged.
    const std::vector<uint8_t> input{1, 2, 3, 4, 5, 6};
    const struct {
        const char* name;
        PixelFormat from;
        PixelFormat to;
        // The format reported back is not always the one asked for: an unsupported pair keeps the
        // source format, while a mere renaming such as RGB565 to MTL_RGB565 reports the target.
        PixelFormat result;
    } cases[] = {
        {"target AUTO", PixelFormat::RGB888, PixelFormat::AUTO, PixelFormat::RGB888},
        {"target equal to source", PixelFormat::AI88, PixelFormat::AI88, PixelFormat::AI88},
        {"I8 to A8 reads grey as alpha", PixelFormat::I8, PixelFormat::A8, PixelFormat::A8},
        {"RGB565 to MTL_RGB565", PixelFormat::RGB565, PixelFormat::MTL_RGB565, PixelFormat::MTL_RGB565},
        {"RGBA4444 to MTL_ABGR4", PixelFormat::RGBA4444, PixelFormat::MTL_ABGR4, PixelFormat::MTL_ABGR4},
        {"unsupported A8 to RGB888", PixelFormat::A8, PixelFormat::RGB888, PixelFormat::A8},
        {"unsupported BGRA8888 to RGB565", PixelFormat::BGRA8888, PixelFormat::RGB565, PixelFormat::BGRA8888},
        {"compressed source", PixelFormat::ETC, PixelFormat::RGBA8888, PixelFormat::ETC},
        {"no source format", PixelFormat::NONE, PixelFormat::RGBA8888, PixelFormat::NONE},
    };
    for (const auto& c : cases) {
        Converted converted = convert(input, c.from, c.to);
        EXPECT_TRUE(converted.sameBuffer) << c.name;
        EXPECT_EQ(converted.bytes, input) << c.name;
        EXPECT_EQ(converted.format, c.result) << c.name;
    }
}

// Every colour source reaches RGBA8888 through the same per-pixel formula
// over a whole image, not only for one pixel.
TEST(PixelConversionTest, WholeImagesConvertEveryPixel)
{
    // 257 pixels are an odd count just above a power of two, so a loop that works in blocks would
    // still have a remainder to handle.
    std::vector<uint8_t> grey(257);
    for (size_t i = 0; i < grey.size(); ++i) {
        // Seven shares no factor with 256, so the first 256 pixels take every byte value once, and
        // neighbours differ.
        grey[i] = static_cast<uint8_t>(i * 7);
    }
    Converted converted = convert(grey, PixelFormat::I8, PixelFormat::RGBA8888);
    // This has to stop the test on a mismatch, because the loop below indexes four bytes for each
    // grey pixel.
    ASSERT_EQ(converted.bytes.size(), grey.size() * 4);
    for (size_t i = 0; i < grey.size(); ++i) {
        const uint8_t expected[] = {grey[i], grey[i], grey[i], 255};
        ASSERT_EQ(std::memcmp(&converted.bytes[i * 4], expected, 4), 0) << "pixel " << i;
    }
}

TEST(PixelConversionTest, InformationMapHoldsTheTwelveTextureFormats)
{
    // The map and bitsPerPixel() do not cover the same formats: DEPTH24_STENCIL8 has no entry in
    // the map, yet bitsPerPixel() knows its 32 bits.
    const auto& map = kite::pixelFormatInfoMap();
    EXPECT_EQ(map.size(), 12u);
    EXPECT_FALSE(map.at(PixelFormat::A8).alpha);
    EXPECT_TRUE(map.at(PixelFormat::AI88).alpha);
    EXPECT_TRUE(map.at(PixelFormat::S3TC_DXT5).compressed);
    EXPECT_FALSE(map.at(PixelFormat::S3TC_DXT5).alpha);
    EXPECT_EQ(map.at(PixelFormat::RGB888).bitsPerPixel, 24);
    EXPECT_EQ(map.count(PixelFormat::PVRTC4), 0u);
    EXPECT_EQ(map.count(PixelFormat::DEPTH24_STENCIL8), 0u);

    EXPECT_EQ(kite::backend::bitsPerPixel(PixelFormat::BGRA8888), 32);
    EXPECT_EQ(kite::backend::bitsPerPixel(PixelFormat::PVRTC2A), 2);
    EXPECT_EQ(kite::backend::bitsPerPixel(PixelFormat::DEPTH24_STENCIL8), 32);
    EXPECT_EQ(kite::backend::bitsPerPixel(PixelFormat::AUTO), 0);
    EXPECT_EQ(kite::backend::bitsPerPixel(PixelFormat::NONE), 0);
    // A number cast to the enumeration gets 0 here, the same answer as AUTO and NONE.
    EXPECT_EQ(kite::backend::bitsPerPixel(static_cast<PixelFormat>(25)), 0);
}

} // namespace
