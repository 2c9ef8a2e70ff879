/*
 * Tests the TGA loader and the ATITC and ETC1 block codecs, mostly on tiny images built byte by
 * byte so that the expected pixels can be worked out by hand. Small builders make a TGA header, an
 * ATITC colour block or an ETC1 block, and the tests join them to payload bytes and hand the
 * result to the codec. TGA results come back as an allocated image that has to be destroyed, while
 * the block decoders write into buffers the tests own. Those buffers are often filled with a
 * marker value first, so a write outside the image, or by a refused call, shows up. Two tests work
 * differently: one compares with files written by Pillow, and one encodes and decodes with a
 * tolerance.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "../../support/Bytes.h"
#include "../../support/RunCommand.h"
#include "platform/ATITC.h"
#include "platform/ETC1.h"
#include "platform/TGA.h"

namespace {

using kite::test::Bytes;
using kite::test::operator+;

// Width and height are stored as little-endian 16-bit values, so 32767 becomes 0xFF, 0x7F and -2
// becomes 0xFE, 0xFF. The parameters are int so that a test can pass such a negative size.
Bytes tgaHeader(unsigned char type, int width, int height, unsigned char depth, unsigned char descriptor = 0)
{
    // The bytes left at zero declare no identification field and no colour map, so whatever a test
    // appends at offset 18 is read as pixel data.
    Bytes h(18, 0);
    h[2] = type;
    h[12] = static_cast<unsigned char>(width);
    h[13] = static_cast<unsigned char>(width >> 8);
    h[14] = static_cast<unsigned char>(height);
    h[15] = static_cast<unsigned char>(height >> 8);
    h[16] = depth;
    h[17] = descriptor;
    return h;
}

// Holds copies, so a test can compare the pixels after the library's image has been destroyed. The
// pixels stay empty unless the status is TGA_OK.
struct Loaded {
    int status;
    Bytes pixels;
    int flipped;
};

// Reads the returned image without a null check, so it takes only input for which tgaLoadBuffer
// returns an image, including one that carries an error status. The null buffer case calls the
// loader directly for that reason.
Loaded load(const Bytes& file)
{
    kite::TGAImage* image = kite::tgaLoadBuffer(file.data(), file.size());
    Loaded result{image->status, {}, image->flipped};
    if (image->status == kite::TGA_OK) {
        // The depth is the one the loader reports, in whole bytes per pixel: a 2 × 2 image at 24
        // bits gives 2 * 2 * 3 = 12 bytes. The casts make the multiplication run in size_t rather
        // than int.
        size_t size = size_t(image->width) * size_t(image->height) * (image->pixelDepth / 8);
        result.pixels.assign(image->imageData, image->imageData + size);
    }
    kite::tgaDestroy(image);
    return result;
}

} // namespace

TEST(TGA, HeaderAndTypeRefusals)
{
    struct Case {
        const char* what;
        Bytes file;
        int status;
    };
    // Needs a name because the two iterators that cut it to 17 bytes, one short of a full header,
    // must come from the same object.
    const Bytes header = tgaHeader(2, 1, 1, 24);
    // Both run-length type refusals carry a complete one-pixel packet, so missing data is not what
    // refuses them. Width and height of -2 multiply to 4 pixels, or 12 bytes, exactly the payload
    // given, so a check on the product alone would accept them. The 2 × 2 image needs 12 bytes and
    // gets 11. The packet byte 0xFF encodes a run of 128 pixels, far below the 32767 * 32767
    // claimed.
    const Case cases[] = {
        {"17 bytes", Bytes(header.begin(), header.begin() + 17), kite::TGA_ERROR_MEMORY},
        {"2 bytes", Bytes{0, 0}, kite::TGA_ERROR_MEMORY},
        {"colour-mapped", tgaHeader(1, 1, 1, 8) + Bytes{0}, kite::TGA_ERROR_INDEXED},
        {"run-length grey", tgaHeader(11, 1, 1, 8) + Bytes{0, 0}, kite::TGA_ERROR_UNSUPPORTED_TYPE},
        {"run-length 40-bit", tgaHeader(10, 1, 1, 40) + Bytes(6, 0), kite::TGA_ERROR_UNSUPPORTED_TYPE},
        {"negative width", tgaHeader(2, -2, -2, 24) + Bytes(12, 0), kite::TGA_ERROR_MEMORY},
        {"pixels missing", tgaHeader(2, 2, 2, 24) + Bytes(11, 0), kite::TGA_ERROR_READ},
        {"run length claims more than its data can hold", tgaHeader(10, 32767, 32767, 32) + Bytes{0xFF, 1, 2, 3, 4},
         kite::TGA_ERROR_READ},
        {"raw claims gigabytes", tgaHeader(3, 32767, 32767, 32), kite::TGA_ERROR_READ},
    };
    for (const Case& c : cases)
        EXPECT_EQ(load(c.file).status, c.status) << c.what;
    // A null buffer gives no image at all, unlike the refusals above, which return one with a
    // status to read.
    EXPECT_EQ(kite::tgaLoadBuffer(nullptr, 10), nullptr);
    kite::tgaDestroy(nullptr);
}

TEST(TGA, RowOrderAndChannelSwap)
{
    // Rows stored bottom first: B, G, R per pixel.
    const Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // Descriptor 0 means bottom row first, which is also the loader's output order, so the rows
    // stay put and only blue and red trade places: 1, 2, 3 becomes 3, 2, 1.
    Loaded bottomFirst = load(tgaHeader(2, 2, 2, 24) + pixels);
    ASSERT_EQ(bottomFirst.status, kite::TGA_OK);
    EXPECT_EQ(bottomFirst.pixels, (Bytes{3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}));

    // Bit 0x20 of the descriptor says the top row is stored first. The loader then reorders the
    // rows, so the second stored row, 7 to 12, comes out first, and flipped reads 0 afterwards.
    Loaded topFirst = load(tgaHeader(2, 2, 2, 24, 0x20) + pixels);
    ASSERT_EQ(topFirst.status, kite::TGA_OK);
    EXPECT_EQ(topFirst.flipped, 0);
    EXPECT_EQ(topFirst.pixels, (Bytes{9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}));

    // One channel leaves nothing to swap. A failed load would leave the pixels empty, so the
    // comparison covers the status too.
    Loaded grey = load(tgaHeader(3, 2, 1, 8) + Bytes{10, 20});
    EXPECT_EQ(grey.pixels, (Bytes{10, 20}));
}

TEST(TGA, RunLengthPackets)
{
    // The high bit of a packet byte marks a run and the low seven bits hold the count less one:
    // 0x83 repeats the next pixel 3 + 1 = 4 times.
    Loaded run = load(tgaHeader(10, 4, 1, 24) + Bytes{0x83, 1, 2, 3});
    ASSERT_EQ(run.status, kite::TGA_OK);
    EXPECT_EQ(run.pixels, (Bytes{3, 2, 1, 3, 2, 1, 3, 2, 1, 3, 2, 1}));

    // With the high bit clear the packet is raw: 0x03 is followed by four separate pixels, 12
    // bytes.
    Loaded raw = load(tgaHeader(10, 4, 1, 24) + Bytes{0x03, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    EXPECT_EQ(raw.pixels, (Bytes{3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}));

    // A run of two (0x81) and a raw packet of one (0x00) fill the three pixels. Alpha stays in
    // fourth place while blue and red swap.
    Loaded mixed = load(tgaHeader(10, 3, 1, 32) + Bytes{0x81, 1, 2, 3, 4, 0x00, 5, 6, 7, 8});
    EXPECT_EQ(mixed.pixels, (Bytes{3, 2, 1, 4, 3, 2, 1, 4, 7, 6, 5, 8}));

    // Data that ends early leaves the rest of the image zero, and still loads.
    Loaded shortData = load(tgaHeader(10, 4, 1, 24) + Bytes{0x01, 1, 2, 3, 4, 5, 6, 0x80, 9});
    ASSERT_EQ(shortData.status, kite::TGA_OK);
    // The raw packet 0x01 delivers two pixels. The run 0x80 then needs three bytes for its pixel
    // but finds only the 9, and that partial pixel is not written.
    EXPECT_EQ(shortData.pixels, (Bytes{3, 2, 1, 6, 5, 4, 0, 0, 0, 0, 0, 0}));
}

// Files written by Pillow, in all four combinations of compression and row
// order, load as Pillow reads them (bottom row first).
TEST(TGA, AgreesWithPillow)
{
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/kite-tga-XXXXXX";
    std::string dir = mkdtemp(pattern);
    // The script may contain no single quote, since the shell command below wraps it in single
    // quotes. For each file it prints one line with the path and the expected bytes in hex, taken
    // from the vertically flipped image to match the loader's bottom-first order.
    const std::string script = R"PY(
import sys
from PIL import Image
d = sys.argv[1]
for mode in ("RGB", "RGBA"):
    im = Image.new(mode, (5, 3))
    im.putdata([tuple((x * 40 + y * 7 + c * 50) % 256 for c in range(len(mode))) for y in range(3) for x in range(5)])
    flipped = im.transpose(Image.Transpose.FLIP_TOP_BOTTOM)
    expected = flipped.tobytes().hex()
    for rle in (False, True):
        for orientation in (1, -1):
            name = "%s/%s-%d-%d.tga" % (d, mode, rle, orientation)
            im.save(name, rle=rle, orientation=orientation)
            print(name, expected)
)PY";
    bool ok = false;
    std::string out = kite::test::runCommand(std::string(kite::test::python()) + " -c '" + script + "' " + dir, &ok);
    ASSERT_TRUE(ok) << out;
    std::istringstream lines(out);
    std::string name, hex;
    int files = 0;
    // Splitting on white space works because neither the generated paths nor the hex text contain
    // any.
    while (lines >> name >> hex) {
        std::ifstream in(name, std::ios::binary);
        Bytes file((std::istreambuf_iterator<char>(in)), {});
        Loaded image = load(file);
        ASSERT_EQ(image.status, kite::TGA_OK) << name;
        Bytes expected;
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            expected.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        EXPECT_EQ(image.pixels, expected) << name;
        ++files;
    }
    // Two modes, two compressions and two orientations make 8. Without this count, a script that
    // printed nothing would pass.
    EXPECT_EQ(files, 8);
    kite::test::runCommand("rm -rf " + dir);
}

TEST(TGA, GreyscaleOnlyForTrueColour)
{
    // Stored as blue, green, red: the first pixel is pure red, the second has red 50, green 200
    // and blue 100.
    const Bytes file = tgaHeader(2, 2, 1, 24) + Bytes{0, 0, 255, 100, 200, 50};
    kite::TGAImage* image = kite::tgaLoadBuffer(file.data(), file.size());
    kite::tgaToGreyscale(image);
    EXPECT_EQ(image->type, 3);
    EXPECT_EQ(image->pixelDepth, 8);
    // 255 * 0.3 is 76.5 and the conversion truncates it to 76. The second pixel gives 15 + 118 +
    // 11 = 144, which comes out right only if the weights follow the swapped channel order.
    EXPECT_EQ(image->imageData[0], static_cast<unsigned char>(int(255 * 0.3)));
    EXPECT_EQ(image->imageData[1], static_cast<unsigned char>(int(50 * 0.3 + 200 * 0.59 + 100 * 0.11)));
    kite::tgaDestroy(image);

    // An image that is already grey passes through the conversion unchanged, with both bytes of
    // each pixel kept.
    const Bytes grey16 = tgaHeader(3, 2, 1, 16) + Bytes{1, 2, 3, 4};
    image = kite::tgaLoadBuffer(grey16.data(), grey16.size());
    kite::tgaToGreyscale(image);
    EXPECT_EQ(image->pixelDepth, 16);
    EXPECT_EQ(image->imageData[3], 4);
    kite::tgaDestroy(image);
}

// 16-bit true colour is A1 R5 G5 B5 in a little-endian word; the top bit is
// alpha only when the descriptor's low four bits declare an alpha bit.
TEST(TGA, SixteenBitPixelsWidenToRGBA)
{
    // Words: 0x7C00 red (top bit clear), 0x83E0 green (top bit set),
    // 0x001F blue, 0xFFFF white; then the same run-length encoded.
    const Bytes words = {0x00, 0x7C, 0xE0, 0x83, 0x1F, 0x00, 0xFF, 0xFF};
    const Bytes opaque = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    // Alpha follows the top bit of each word: clear in 0x7C00 and 0x001F gives 0, set in 0x83E0
    // and 0xFFFF gives 255.
    const Bytes withAlpha = {255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 255, 0, 255, 255, 255, 255};
    struct Case {
        const char* what;
        Bytes file;
        Bytes pixels;
    };
    // The first two files differ only in the descriptor, which decides whether the top bit counts.
    // In the third, the packet 0x03 counts four stored pixels of two bytes each, not widened ones.
    const Case cases[] = {
        {"no alpha bit", tgaHeader(2, 4, 1, 16, 0) + words, opaque},
        {"one alpha bit", tgaHeader(2, 4, 1, 16, 1) + words, withAlpha},
        {"run-length, alpha bit", tgaHeader(10, 4, 1, 16, 1) + Bytes{0x03} + words, withAlpha},
    };
    for (const Case& c : cases) {
        kite::TGAImage* image = kite::tgaLoadBuffer(c.file.data(), c.file.size());
        ASSERT_EQ(image->status, kite::TGA_OK) << c.what;
        EXPECT_EQ(image->pixelDepth, 32) << c.what;
        EXPECT_EQ(Bytes(image->imageData, image->imageData + 16), c.pixels) << c.what;
        kite::tgaDestroy(image);
    }
    // A 5-bit 16 widens to 132 (top bits repeated).
    const Bytes mid = tgaHeader(2, 1, 1, 16) + Bytes{0x10, 0x42}; // R, G, B = 16
    // The word is 0x4210, which is 16 in each 5-bit field. Widening gives 16 << 3 | 16 >> 2 = 128
    // + 4 = 132, and alpha is 255 because the descriptor declares no alpha bit.
    kite::TGAImage* image = kite::tgaLoadBuffer(mid.data(), mid.size());
    EXPECT_EQ(Bytes(image->imageData, image->imageData + 4), (Bytes{132, 132, 132, 255}));
    kite::tgaDestroy(image);
}

namespace {

// A colour block: colours c0, c1 and 2-bit indices.
Bytes colourBlock(uint16_t c0, uint16_t c1, uint32_t indices)
{
    // Each value goes in low byte first, and pixel i takes its index from bits 2i and 2i + 1, so
    // pixel 0 sits in the lowest bits of byte 4.
    return {static_cast<unsigned char>(c0),
            static_cast<unsigned char>(c0 >> 8),
            static_cast<unsigned char>(c1),
            static_cast<unsigned char>(c1 >> 8),
            static_cast<unsigned char>(indices),
            static_cast<unsigned char>(indices >> 8),
            static_cast<unsigned char>(indices >> 16),
            static_cast<unsigned char>(indices >> 24)};
}

} // namespace

namespace {

// Pixel i of RGBA8888 rows as the word A << 24 | R << 16 | G << 8 | B.
uint32_t argbAt(const Bytes& pixels, size_t i)
{
    // The casts come before the shifts because an alpha of 128 or more shifted left by 24 would
    // not fit in an int.
    const unsigned char* p = pixels.data() + 4 * i;
    return uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

} // namespace

TEST(ATITC, DecodesPartialEdgeBlocks)
{
    // 6 × 6 pixels take 2 × 2 blocks: the edge blocks fill the pixels inside
    // the image and nothing past it.
    const Bytes red = colourBlock(0x7C00, 0x001F, 0);           // colour 0: red, all pixels index 0
    const Bytes blue = colourBlock(0x001F, 0x001F, 0xFFFFFFFF); // every pixel colour 3: blue
    const Bytes data = red + blue + blue + blue;
    // The four extra bytes form a pixel 36, just past the image, which must still hold the marker
    // after decoding.
    Bytes out(6 * 6 * 4 + 4, 0xAB);
    ASSERT_TRUE(kite::atitcDecode(data.data(), data.size(), out.data(), 6, 6, kite::ATITCFormat::ATITC_RGB));
    for (size_t y = 0; y < 6; ++y) {
        for (size_t x = 0; x < 6; ++x) {
            // Five-bit channels are widened by shifting alone here, so a full 31 becomes 0xF8 and
            // not 0xFF.
            EXPECT_EQ(argbAt(out, y * 6 + x), x < 4 && y < 4 ? 0xFFF80000u : 0xFF0000F8u) << x << "," << y;
        }
    }
    EXPECT_EQ(argbAt(out, 36), 0xABABABABu);

    // Levels below one block: 2 × 1 and 1 × 1 read one block each.
    Bytes tiny(2 * 4, 0);
    // The same 8-byte block serves a 2 × 1 level, and only its first two pixels are written.
    ASSERT_TRUE(kite::atitcDecode(red.data(), red.size(), tiny.data(), 2, 1, kite::ATITCFormat::ATITC_RGB));
    EXPECT_EQ(argbAt(tiny, 1), 0xFFF80000u);
    ASSERT_TRUE(kite::atitcDecode(blue.data(), blue.size(), tiny.data(), 1, 1, kite::ATITCFormat::ATITC_RGB));
    EXPECT_EQ(argbAt(tiny, 0), 0xFF0000F8u);

    // Colour 1 in 5:6:5, second and third colours interpolated.
    const Bytes ramp = colourBlock(0x0000, 0xFFFF, 0xE4); // pixels 0-3 take indices 0, 1, 2, 3
    ASSERT_TRUE(kite::atitcDecode(ramp.data(), ramp.size(), out.data(), 4, 4, kite::ATITCFormat::ATITC_RGB));
    EXPECT_EQ(argbAt(out, 0), 0xFF000000u);
    EXPECT_EQ(argbAt(out, 3), 0xFFF8FFF8u); // green widened with its top bits
    // Masking keeps the blue byte, which runs from 0 to 0xF8. The steps are 248 * 21 >> 6 = 81 and
    // 496 * 21 >> 6 = 162.
    EXPECT_EQ(argbAt(out, 1) & 0xFF, (0xF8u * 21) >> 6);
    EXPECT_EQ(argbAt(out, 2) & 0xFF, ((2 * 0xF8u) * 21) >> 6);
}

TEST(ATITC, AlphaBlocks)
{
    // The first alpha is not above the second, which selects the mode where index 6 means 0 and
    // index 7 means 255. Pixel 2 has index 0 and so takes the first alpha, 10.
    Bytes interpolated = {10, 200, 0, 0, 0, 0, 0, 0};
    // 3-bit indices from bit 16 of the block: pixel 0 index 6, pixel 1 index 7.
    uint64_t indices = 6 | 7 << 3;
    // Spreads the 48 index bits over bytes 2 to 7, lowest first. Shifts reach 40, hence the 64-bit
    // type; 6 | 7 << 3 is 0x3E and lands in byte 2.
    for (int i = 0; i < 6; ++i)
        interpolated[2 + i] = static_cast<unsigned char>(indices >> (8 * i));
    const Bytes data = interpolated + colourBlock(0, 0, 0);
    Bytes out(64);
    ASSERT_TRUE(
        kite::atitcDecode(data.data(), data.size(), out.data(), 4, 4, kite::ATITCFormat::ATITC_INTERPOLATED_ALPHA));
    EXPECT_EQ(out[3], 0u);
    EXPECT_EQ(out[7], 255u);
    EXPECT_EQ(out[11], 10u);

    // With the first alpha above the second, the indices from 2 up blend the two in sevenths: (6 *
    // 200 + 10) / 7 = 172.
    Bytes descending = {200, 10, 2, 0, 0, 0, 0, 0}; // pixel 0 index 2
    const Bytes data2 = descending + colourBlock(0, 0, 0);
    ASSERT_TRUE(
        kite::atitcDecode(data2.data(), data2.size(), out.data(), 4, 4, kite::ATITCFormat::ATITC_INTERPOLATED_ALPHA));
    EXPECT_EQ(out[3], (6u * 200 + 10) / 7);

    // Explicit alpha has four bits per pixel, low half of the byte first. Each is repeated to fill
    // eight bits, so 8 becomes 0x88 and 0xF becomes 0xFF.
    const Bytes explicitAlpha = Bytes{0xF8, 0, 0, 0, 0, 0, 0, 0} + colourBlock(0, 0, 0);
    ASSERT_TRUE(kite::atitcDecode(explicitAlpha.data(), explicitAlpha.size(), out.data(), 4, 4,
                                  kite::ATITCFormat::ATITC_EXPLICIT_ALPHA));
    EXPECT_EQ(out[3], 0x88u);
    EXPECT_EQ(out[7], 0xFFu);
    EXPECT_EQ(out[11], 0u);
}

TEST(ATITC, RefusesShortInputAndUnknownFormats)
{
    const Bytes block = colourBlock(0x7C00, 0, 0);
    Bytes out(256, 7);
    // Sizes round up to whole blocks: 8 × 8 needs four blocks and 5 × 4 needs two, but only one is
    // supplied. The alpha formats take 16 bytes a block, so 8 bytes are too few even for 4 × 4.
    EXPECT_FALSE(kite::atitcDecode(block.data(), block.size(), out.data(), 8, 8, kite::ATITCFormat::ATITC_RGB));
    EXPECT_FALSE(kite::atitcDecode(block.data(), block.size(), out.data(), 5, 4, kite::ATITCFormat::ATITC_RGB));
    EXPECT_FALSE(
        kite::atitcDecode(block.data(), block.size(), out.data(), 4, 4, kite::ATITCFormat::ATITC_EXPLICIT_ALPHA));
    EXPECT_FALSE(kite::atitcDecode(block.data(), block.size(), out.data(), 4, 4, static_cast<kite::ATITCFormat>(2)));
    EXPECT_FALSE(kite::atitcDecode(block.data(), 0, out.data(), 3, 3, kite::ATITCFormat::ATITC_RGB));
    // Zero width needs no blocks, so empty input succeeds and writes nothing.
    EXPECT_TRUE(kite::atitcDecode(block.data(), 0, out.data(), 0, 8, kite::ATITCFormat::ATITC_RGB));
    EXPECT_EQ(out, Bytes(256, 7));
}

namespace {

// Writes both words high byte first, the opposite of colourBlock. The high word carries base
// colours, codewords and the two mode bits; the low word carries the pixel indices.
Bytes etc1Block(uint32_t high, uint32_t low)
{
    Bytes b(8);
    for (int i = 0; i < 4; ++i) {
        b[i] = static_cast<unsigned char>(high >> (24 - 8 * i));
        b[4 + i] = static_cast<unsigned char>(low >> (24 - 8 * i));
    }
    return b;
}

// Decoded blocks are rows of four 3-byte pixels, so (2, 3) starts at 3 * (2 + 12) = 42.
const unsigned char* pixelAt(const unsigned char* block, int x, int y) { return block + 3 * (x + 4 * y); }

} // namespace

TEST(ETC1, DecodesBlocks)
{
    // Differential: base red 31 with delta +3 wraps to 2 in the right half;
    // codeword 0 (modifiers 2, 8, -2, -8), all indices 0 (+2).
    uint32_t high = (31u << 27) | (3u << 24) | (16u << 19) | (16u << 11) | 2;
    unsigned char out[48];
    kite::etc1DecodeBlock(etc1Block(high, 0).data(), out);
    EXPECT_EQ(pixelAt(out, 0, 0)[0], 255); // 255 + 2 clamped
    // 31 + 3 = 34 wraps to 2 in five bits, which widens to 16, and the modifier brings it to 18.
    EXPECT_EQ(pixelAt(out, 3, 3)[0], ((2 << 3) | (2 >> 2)) + 2);
    EXPECT_EQ(pixelAt(out, 1, 2)[1], ((16 << 3) | (16 >> 2)) + 2);

    // Individual, flipped: top half red 0xF, bottom half 0x0; codeword 7
    // for both halves; pixel (1, 0) has index 3 (-183), pixel (2, 3) index 1 (+183).
    high = (0xFu << 28) | (7u << 5) | (7u << 2) | 1;
    // Index bits run down the columns: pixel (x, y) uses bit 4x + y for the low bit and the same
    // position plus 16 for the high one. Pixel (1, 0) sets bits 4 and 20, giving 3; pixel (2, 3)
    // sets only bit 11, giving 1.
    uint32_t low = (1u << (1 * 4 + 0)) | (1u << (1 * 4 + 0 + 16)) | (1u << (2 * 4 + 3));
    kite::etc1DecodeBlock(etc1Block(high, low).data(), out);
    EXPECT_EQ(pixelAt(out, 0, 0)[0], 255);       // 255 + 47
    EXPECT_EQ(pixelAt(out, 1, 0)[0], 255 - 183); // 255 - 183
    // The modifier is added to all three channels, so green rises from 0 to 47 although only red
    // has a base value.
    EXPECT_EQ(pixelAt(out, 0, 1)[1], 47);        // 0 + 47
    EXPECT_EQ(pixelAt(out, 2, 3)[0], 183);       // bottom half: 0 + 183
    EXPECT_EQ(pixelAt(out, 0, 3)[2], 47);
}

TEST(ETC1, ImageSizesAndEdges)
{
    // 5 × 5 rounds up to 2 × 2 blocks of 8 bytes.
    EXPECT_EQ(kite::etc1GetEncodedDataSize(5, 5), 32u);
    EXPECT_EQ(kite::etc1GetEncodedDataSize(4, 4), 8u);
    EXPECT_EQ(kite::etc1GetEncodedDataSize(0, 7), 0u);

    // 5 × 3 pixels: two blocks across, one down; only 5 × 3 pixels written.
    const Bytes data = etc1Block((0xFu << 28) | (0xFu << 20) | (0xFu << 12) | (0xFu << 24), 0) + etc1Block(0, 0);
    // A row holds eight pixels but the image uses five, and the buffer has a fourth row below the
    // three decoded. Both margins must keep 0xAB.
    const uint32_t stride = 8 * 3;
    std::vector<unsigned char> out(stride * 4, 0xAB);
    ASSERT_EQ(kite::etc1DecodeImage(data.data(), data.size(), out.data(), 5, 3, 3, stride), 0);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[3 * 4], 2); // first pixel of the second block: 0 + 2
    EXPECT_EQ(out[3 * 5], 0xAB);
    EXPECT_EQ(out[stride * 2 + 3 * 4 + 2], 2);
    EXPECT_EQ(out[stride * 3], 0xAB);

    std::vector<unsigned char> rgb565(2 * 4 * 4, 0);
    ASSERT_EQ(kite::etc1DecodeImage(data.data(), 8, rgb565.data(), 4, 4, 2, 8), 0);
    EXPECT_EQ(rgb565[0] | rgb565[1] << 8, 0xFFFF);

    std::vector<unsigned char> untouched(64, 0xAB);
    // The first call asks for 4 bytes per pixel, the second gives one block where 5 × 3 needs two.
    // Both must fail before writing.
    EXPECT_EQ(kite::etc1DecodeImage(data.data(), data.size(), untouched.data(), 4, 4, 4, 16), -1);
    EXPECT_EQ(kite::etc1DecodeImage(data.data(), 8, untouched.data(), 5, 3, 3, 24), -1);
    EXPECT_EQ(untouched, std::vector<unsigned char>(64, 0xAB));
}

TEST(ETC1, EncodesCloseToTheSource)
{
    // A smooth 8 × 6 RGB image, encoded and decoded again, stays close.
    const uint32_t w = 8, h = 6;
    std::vector<unsigned char> image(w * h * 3);
    // The largest value, at x = 7, y = 5, c = 2, is 40 + 70 + 25 + 120 = 255, so the gradient
    // never wraps in a byte. Changing the size or the slopes can break that. With 6 rows, the
    // lower blocks are only half covered by the image.
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                image[(y * w + x) * 3 + c] = static_cast<unsigned char>(40 + 10 * x + 5 * y + 60 * c);
    std::vector<unsigned char> encoded(kite::etc1GetEncodedDataSize(w, h));
    ASSERT_EQ(kite::etc1EncodeImage(image.data(), w, h, 3, w * 3, encoded.data()), 0);
    std::vector<unsigned char> decoded(image.size());
    ASSERT_EQ(kite::etc1DecodeImage(encoded.data(), encoded.size(), decoded.data(), w, h, 3, w * 3), 0);
    // ETC1 is lossy: each half block shares one base colour, and its modifiers move all three
    // channels together.
    for (size_t i = 0; i < image.size(); ++i)
        EXPECT_NEAR(decoded[i], image[i], 12) << i;

    // A solid block encodes to the same colour; RGB565 input is widened first.
    std::vector<unsigned char> solid565(4 * 4 * 2);
    for (size_t i = 0; i < solid565.size(); i += 2) {
        solid565[i] = 0x1F; // blue 31, red and green 0
        solid565[i + 1] = 0x00;
    }
    unsigned char block[8];
    ASSERT_EQ(kite::etc1EncodeImage(solid565.data(), 4, 4, 2, 8, block), 0);
    unsigned char pixels[48];
    kite::etc1DecodeBlock(block, pixels);
    EXPECT_NEAR(pixels[2], 255, 8);
    EXPECT_NEAR(pixels[0], 0, 8);
    EXPECT_EQ(kite::etc1EncodeImage(solid565.data(), 4, 4, 1, 4, block), -1);
}
