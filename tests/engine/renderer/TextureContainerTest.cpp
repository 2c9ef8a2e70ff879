// Texture containers: their level walks, the GPU and software paths, and
// crafted headers that must fail cleanly.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../../support/Bytes.h"
#include "TestDevice.h"
#include "base/Configuration.h"
#include "renderer/Image.h"
#include "renderer/PixelFormat.h"

namespace {

using kite::test::Bytes;
using kite::test::operator+;
using kite::Image;
using kite::backend::FeatureType;
using PF = kite::backend::PixelFormat;

// Writes the lowest byte first, so 52 becomes 34 00 00 00 in hexadecimal. The buffer must already
// reach at least four bytes past the offset.
void put32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

Bytes cutTo(Bytes b, size_t size)
{
    b.resize(size);
    return b;
}

// Starts 1, 8, 15 and repeats only after 256 bytes, because 7 is odd. Data copied from a wrong
// offset within that range therefore does not compare equal.
Bytes pattern(size_t size)
{
    Bytes b(size);
    for (size_t i = 0; i < size; ++i)
        b[i] = static_cast<unsigned char>(i * 7 + 1);
    return b;
}

// Builds a version 2 PVR file: a 52-byte header followed by the payload. The data length is a
// separate argument, so a test can declare more or less than it really appends.
Bytes pvr2(uint32_t type, uint32_t width, uint32_t height, uint32_t dataLength, const Bytes& payload)
{
    Bytes h(52, 0);
    put32(h, 0, 52);
    put32(h, 4, height);
    put32(h, 8, width);
    put32(h, 16, type);
    put32(h, 20, dataLength);
    h[44] = 'P', h[45] = 'V', h[46] = 'R', h[47] = '!';
    return h + payload;
}

// Builds a version 3 PVR file. The 64-bit format is stored as two words, the low one first, and
// the metadata is a run of zero bytes between header and payload that the reader has to skip.
Bytes pvr3(uint64_t format, uint32_t flags, uint32_t width, uint32_t height, uint32_t levels, uint32_t metadata,
           const Bytes& payload)
{
    Bytes h(52, 0);
    put32(h, 0, 0x03525650);
    put32(h, 4, flags);
    put32(h, 8, uint32_t(format));
    put32(h, 12, uint32_t(format >> 32));
    put32(h, 24, height);
    put32(h, 28, width);
    put32(h, 44, levels);
    put32(h, 48, metadata);
    return h + Bytes(metadata, 0) + payload;
}

// Builds a DDS file whose 128 header bytes include the four-byte tag. Only the fields set here are
// filled in, and fourCC must have at least four characters.
Bytes dds(const char* fourCC, uint32_t width, uint32_t height, uint32_t levels, const Bytes& payload)
{
    Bytes h(128, 0);
    h[0] = 'D', h[1] = 'D', h[2] = 'S', h[3] = ' ';
    put32(h, 12, height);
    put32(h, 16, width);
    put32(h, 28, levels);
    for (int i = 0; i < 4; ++i)
        h[84 + i] = static_cast<unsigned char>(fourCC[i]);
    return h + payload;
}

// Levels each preceded by their 32-bit size.
Bytes ktx(uint32_t internalFormat, uint32_t width, uint32_t height, uint32_t levels, const std::vector<Bytes>& data)
{
    // Reserved before it is filled, which keeps GCC's optimiser free of
    // false bounds warnings on the appends.
    Bytes h;
    h.reserve(128);
    h.resize(64);
    h[0] = 0xAB, h[1] = 'K', h[2] = 'T', h[3] = 'X';
    put32(h, 28, internalFormat);
    put32(h, 36, width);
    put32(h, 40, height);
    put32(h, 56, levels);
    // Declares three bytes of metadata, which are appended next. The first level's size word then
    // starts at byte 67, so a reader cannot count on aligned offsets.
    put32(h, 60, 3);
    h.insert(h.end(), {9, 9, 9});
    for (const Bytes& level : data) {
        // The size word is taken from the level's real length, so a level that is too short is
        // also declared as such.
        Bytes size(4, 0);
        put32(size, 0, uint32_t(level.size()));
        h = h + size + level;
    }
    return h;
}

// Builds a PKM file, whose sizes are stored with the high byte first, unlike the other containers
// here. The size rounded up to whole 4 × 4 blocks comes before the real one: 5 × 3 is written as
// 8, 4, 5, 3.
Bytes pkm(uint16_t width, uint16_t height, const Bytes& payload)
{
    Bytes h = {'P', 'K', 'M', ' ', '1', '0', 0, 0};
    for (uint16_t v : {uint16_t((width + 3) & ~3), uint16_t((height + 3) & ~3), width, height}) {
        h.push_back(static_cast<unsigned char>(v >> 8));
        h.push_back(static_cast<unsigned char>(v));
    }
    return h + payload;
}

struct Level {
    long offset; // from the image's data
    int len;
    bool operator==(const Level&) const = default;
};

// Offsets are taken from the start of the image's data, so they mean something only when the
// levels share one buffer. Unpacked images have a buffer for each level, and their tests look at
// getMipmaps() directly.
std::vector<Level> levels(const Image& image)
{
    std::vector<Level> out;
    for (int i = 0; i < image.getNumberOfMipmaps(); ++i) {
        out.push_back({image.getMipmaps()[i].address - image.getData(), image.getMipmaps()[i].len});
    }
    return out;
}

// Each test starts without a GPU (no compressed format, no sizes other than
// powers of two) and can install one with the features it names.
class TextureContainers : public ::testing::Test {
protected:
    // Drops the Configuration an earlier test may have filled, so that its GPU features do not
    // leak into this one.
    void SetUp() override { kite::Configuration::destroyInstance(); }
    void TearDown() override
    {
        // Goes before the device, so no Configuration describing that device outlives it.
        kite::Configuration::destroyInstance();
        _gpu.reset();
    }
    void installGPU(std::set<FeatureType> features)
    {
        _gpu = std::make_unique<kite::test::InstalledTestDevice>(std::move(features));
        // Must follow the installation, as this is the moment when the features are read from the
        // device.
        kite::Configuration::getInstance()->gatherGPUInfo();
    }

    // Callers pass temporary files and read the image afterwards, so the image has to hold its own
    // copy of the data.
    static bool load(Image& image, const Bytes& file)
    {
        return image.initWithImageData(file.data(), ssize_t(file.size()));
    }

private:
    std::unique_ptr<kite::test::InstalledTestDevice> _gpu;
};

} // namespace

TEST_F(TextureContainers, PVRv2LevelWalk)
{
    // 4 × 4 RGBA8888: the 1 × 1 level counts as 2 × 2 pixels.
    Image one, three;
    ASSERT_TRUE(load(one, pvr2(0x12, 4, 4, 64, pattern(64))));
    EXPECT_EQ(one.getFileType(), Image::Format::PVR);
    EXPECT_EQ(one.getPixelFormat(), PF::RGBA8888);
    EXPECT_EQ(levels(one), (std::vector<Level>{{0, 64}}));
    ASSERT_TRUE(load(three, pvr2(0x12, 4, 4, 96, pattern(96))));
    // 4 × 4 takes 64 bytes and 2 × 2 takes 16. The last level takes 16 as well, which makes 96 in
    // all; with its true size of 4 the walk would not use up the data.
    EXPECT_EQ(levels(three), (std::vector<Level>{{0, 64}, {64, 16}, {80, 16}}));
    EXPECT_EQ(Bytes(three.getData(), three.getData() + 96), pattern(96));
    EXPECT_FALSE(three.isUnpacked());

    // A level the data length cuts below its pixels ends the walk.
    Image cut;
    ASSERT_TRUE(load(cut, pvr2(0x12, 4, 4, 70, pattern(70))));
    // After level 0 only 6 of the 16 bytes for the next level are left. The load still succeeds
    // with the one complete level.
    EXPECT_EQ(levels(cut), (std::vector<Level>{{0, 64}}));

    // The class-wide flag says whether version 2 colour is premultiplied.
    Image::setPVRImagesHavePremultipliedAlpha(true);
    Image premultiplied;
    EXPECT_TRUE(load(premultiplied, pvr2(0x12, 4, 4, 64, pattern(64))));
    // Reset before the check, which shows that the flag is read while loading and not when the
    // image is asked. It is class-wide and would affect later tests too.
    Image::setPVRImagesHavePremultipliedAlpha(false);
    EXPECT_TRUE(premultiplied.hasPremultipliedAlpha());
    EXPECT_FALSE(one.hasPremultipliedAlpha());
}

TEST_F(TextureContainers, PVRv2Refusals)
{
    struct Case {
        const char* what;
        Bytes file;
    };
    // Each file differs from a loadable one in a single respect. The huge size needs 2^42 bytes at
    // 4 bytes a pixel, a product that would wrap to 0 in 32 bits and then seem to fit the data.
    const Case cases[] = {
        {"data length beyond the bytes present", pvr2(0x12, 4, 4, 96, pattern(64))},
        {"level 0 missing", pvr2(0x12, 4, 4, 32, pattern(32))},
        {"type without a row", pvr2(0x14, 4, 4, 64, pattern(64))},
        {"BGRA8888 without GPU support", pvr2(0x1A, 4, 4, 64, pattern(64))},
        {"size not a power of two", pvr2(0x12, 3, 4, 48, pattern(48))},
        {"huge size", pvr2(0x12, 1u << 20, 1u << 20, 64, pattern(64))},
        {"zero size", pvr2(0x12, 0, 0, 64, pattern(64))},
    };
    for (const Case& c : cases) {
        Image image;
        EXPECT_FALSE(load(image, c.file)) << c.what;
        // A refused file must leave no levels behind that a caller could take for usable ones.
        EXPECT_EQ(image.getNumberOfMipmaps(), 0) << c.what;
    }
    // The BGRA8888 file and the 3 × 4 file refused above both load now, so those refusals depended
    // on the GPU and not on the files.
    installGPU({FeatureType::BGRA8888});
    Image bgra, npot;
    EXPECT_TRUE(load(bgra, pvr2(0x1A, 4, 4, 64, pattern(64))));
    EXPECT_EQ(bgra.getPixelFormat(), PF::BGRA8888);
    EXPECT_TRUE(load(npot, pvr2(0x12, 3, 4, 48, pattern(48))));
}

TEST_F(TextureContainers, PVRTCDecodedWithoutGPUSupport)
{
    // 8 × 8 at 4 bits per pixel: 32 bytes, then a 4 × 4 level of 2 × 2 blocks.
    Image image;
    // The 4 × 4 level would fit in one block of 8 bytes, but at least 2 × 2 blocks are stored.
    // Both levels therefore take 32 bytes, 64 in all.
    ASSERT_TRUE(load(image, pvr2(0x19, 8, 8, 64, pattern(64))));
    EXPECT_EQ(image.getPixelFormat(), PF::RGBA8888);
    EXPECT_TRUE(image.isUnpacked());
    ASSERT_EQ(image.getNumberOfMipmaps(), 2);
    // Decoded levels have 4 bytes a pixel: 8 × 8 gives 256 and 4 × 4 gives 64.
    EXPECT_EQ(image.getMipmaps()[0].len, 256);
    EXPECT_EQ(image.getMipmaps()[1].len, 64);
    EXPECT_EQ(image.getData(), image.getMipmaps()[0].address);
    // For an unpacked image the data and its length stand for level 0 alone, and the other levels
    // are reached only through the mipmap list.
    EXPECT_EQ(image.getDataLen(), 256);

    // Version 3 of the same data, 2 bits per pixel: 8 × 8 is 2 × 2 blocks of 8 × 4.
    Image twoBit;
    ASSERT_TRUE(load(twoBit, pvr3(1, 0, 8, 8, 1, 0, pattern(32))));
    EXPECT_TRUE(twoBit.isUnpacked());
    EXPECT_EQ(twoBit.getDataLen(), 256);
    Image shortData;
    // One byte short of the 32 that level 0 needs, which must be refused before the decoder reads
    // the blocks.
    EXPECT_FALSE(load(shortData, pvr3(3, 0, 8, 8, 1, 0, pattern(31))));
}

TEST_F(TextureContainers, PVRv3)
{
    // 4 × 4 RGBA8888, three levels after 5 bytes of metadata; the 1 × 1
    // level is cut to the 4 bytes that remain.
    const uint64_t rgba8888 = 0x0808080861626772;
    Image image;
    ASSERT_TRUE(load(image, pvr3(rgba8888, 0, 4, 4, 3, 5, pattern(84))));
    EXPECT_EQ(image.getPixelFormat(), PF::RGBA8888);
    // 84 bytes are 64 + 16 + 4, so the last level gets 4 bytes where the walk would take 16.
    // Version 2 drops a level that is cut short, while here it is kept with what is left.
    EXPECT_EQ(levels(image), (std::vector<Level>{{0, 64}, {64, 16}, {80, 4}}));
    EXPECT_EQ(Bytes(image.getData(), image.getData() + 84), pattern(84));
    EXPECT_FALSE(image.hasPremultipliedAlpha());

    // Flags bit value 2: premultiplied, whatever the version 2 flag says.
    Image premultiplied;
    ASSERT_TRUE(load(premultiplied, pvr3(rgba8888, 2, 4, 4, 1, 0, pattern(64))));
    EXPECT_TRUE(premultiplied.hasPremultipliedAlpha());

    // ETC1 without GPU support becomes RGB888, a buffer per level.
    Image etc;
    // ETC1 uses 8 bytes for each 4 × 4 block: four blocks for 8 × 8 and one for 4 × 4 make the 40
    // bytes.
    ASSERT_TRUE(load(etc, pvr3(6, 0, 8, 8, 2, 0, Bytes(40, 0))));
    EXPECT_EQ(etc.getPixelFormat(), PF::RGB888);
    EXPECT_TRUE(etc.isUnpacked());
    ASSERT_EQ(etc.getNumberOfMipmaps(), 2);
    EXPECT_EQ(etc.getMipmaps()[0].len, 8 * 8 * 3);
    EXPECT_EQ(etc.getMipmaps()[1].len, 4 * 4 * 3);

    struct Case {
        const char* what;
        Bytes file;
    };
    // The metadata case declares 100 bytes of metadata in a file cut to 100 bytes, of which the
    // header takes 52. A reader that skipped them unchecked would start beyond the end. In the
    // short case level 0 has 63 of its 64 bytes.
    const Case cases[] = {
        {"DXT1", pvr3(7, 0, 4, 4, 1, 0, pattern(8))},
        {"unknown format", pvr3(0x0808080861626773, 0, 4, 4, 1, 0, pattern(64))},
        {"17 levels", pvr3(rgba8888, 0, 4, 4, 17, 0, pattern(200))},
        {"no levels", pvr3(rgba8888, 0, 4, 4, 0, 0, pattern(64))},
        {"metadata beyond the end", cutTo(pvr3(rgba8888, 0, 4, 4, 1, 100, pattern(64)), 100)},
        {"level 0 short", pvr3(rgba8888, 0, 4, 4, 1, 0, pattern(63))},
        {"header only", pvr3(rgba8888, 0, 4, 4, 1, 0, {})},
    };
    for (const Case& c : cases) {
        Image failed;
        EXPECT_FALSE(load(failed, c.file)) << c.what;
    }
}

TEST_F(TextureContainers, PKM)
{
    // 5 × 3 pixels in 8 × 4: two blocks. The first block is individual mode
    // with red 15 in both halves and codeword 0: every pixel 255 + 2.
    const Bytes blocks = {0xFF, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Image image;
    ASSERT_TRUE(load(image, pkm(5, 3, blocks)));
    EXPECT_EQ(image.getFileType(), Image::Format::ETC);
    EXPECT_EQ(image.getPixelFormat(), PF::RGB888);
    EXPECT_EQ(image.getWidth(), 5);
    // The decoded image has the real size of 5 × 3 at 3 bytes a pixel, 45 bytes, and not the
    // padded 8 × 4.
    ASSERT_EQ(image.getDataLen(), 5 * 3 * 3);
    // Red is 255 + 2 and is held at 255, while green and blue are 0 + 2.
    EXPECT_EQ(Bytes(image.getData(), image.getData() + 3), (Bytes{255, 2, 2}));
    // Byte 12 is where pixel 4 of the top row begins, the first one past the 4 pixels of the first
    // block. Its base colour is black, so all three channels are 2.
    EXPECT_EQ(Bytes(image.getData() + 12, image.getData() + 15), (Bytes{2, 2, 2})); // second block

    Image shortData, empty;
    // Two blocks need 16 bytes, and a size of 0 × 0 is refused as well.
    EXPECT_FALSE(load(shortData, pkm(5, 3, Bytes(15, 0))));
    EXPECT_FALSE(load(empty, pkm(0, 0, {})));

    installGPU({FeatureType::ETC1});
    Image kept;
    ASSERT_TRUE(load(kept, pkm(5, 3, blocks)));
    EXPECT_EQ(kept.getPixelFormat(), PF::ETC);
    EXPECT_EQ(Bytes(kept.getData(), kept.getData() + kept.getDataLen()), blocks);
    // A kept PKM file has a single level, which is reached through getData() and is not listed as
    // a mipmap.
    EXPECT_EQ(kept.getNumberOfMipmaps(), 0);
    EXPECT_TRUE(kept.isCompressed());
}

namespace {

// A DXT1 block of one opaque colour.
Bytes dxt1Solid(uint16_t colour)
{
    return {static_cast<unsigned char>(colour), static_cast<unsigned char>(colour >> 8), 0, 0, 0, 0, 0, 0};
}

} // namespace

TEST_F(TextureContainers, DDS)
{
    // 6 × 6 DXT1, mipmap count 0: one level of 2 × 2 blocks; decoded
    // without GPU support, the edge blocks fill the pixels inside.
    const Bytes red = dxt1Solid(0xF800);
    Image decoded;
    // 6 pixels need two blocks a side, so the file holds four blocks of 8 bytes.
    ASSERT_TRUE(load(decoded, dds("DXT1", 6, 6, 0, red + red + red + red)));
    EXPECT_EQ(decoded.getFileType(), Image::Format::S3TC);
    EXPECT_EQ(decoded.getPixelFormat(), PF::RGBA8888);
    ASSERT_EQ(decoded.getDataLen(), 6 * 6 * 4);
    EXPECT_EQ(levels(decoded), (std::vector<Level>{{0, 144}}));
    // All 36 pixels are checked, since the right and bottom blocks are only partly used. Red is 31
    // in five bits and decodes to 31 × 8 = 248.
    for (int i = 0; i < 36; ++i)
        EXPECT_EQ(Bytes(decoded.getData() + 4 * i, decoded.getData() + 4 * i + 4), (Bytes{248, 0, 0, 255})) << i;

    // 8 × 8 DXT5, three levels (2 × 2 blocks, then one, then one): decoded
    // into one buffer of 256 + 64 + 16 bytes.
    const Bytes levels3 = pattern(64 + 16 + 16);
    Image three;
    ASSERT_TRUE(load(three, dds("DXT5", 8, 8, 3, levels3)));
    EXPECT_EQ(levels(three), (std::vector<Level>{{0, 256}, {256, 64}, {320, 16}}));
    // The decoded levels share one buffer, so the image does not count as unpacked even though it
    // was decoded. This differs from the PVR images above.
    EXPECT_FALSE(three.isUnpacked());

    // A declared level that is not there ends the walk.
    Image cut;
    // The second level has 15 of its 16 bytes and is dropped, together with the one after it.
    ASSERT_TRUE(load(cut, dds("DXT5", 8, 8, 3, pattern(64 + 15))));
    EXPECT_EQ(cut.getNumberOfMipmaps(), 1);

    struct Case {
        const char* what;
        Bytes file;
    };
    // The cut header is 127 bytes long, one less than the 128 it needs, although the tag and the
    // sizes in it are intact. The huge size has to be refused before a buffer of that size is
    // asked for.
    const Case cases[] = {
        {"header only", dds("DXT1", 4, 4, 1, {})},
        {"header cut", cutTo(dds("DXT1", 4, 4, 1, pattern(8)), 127)},
        {"other four-character code", dds("ATI2", 4, 4, 1, pattern(16))},
        {"17 levels", dds("DXT1", 1 << 16, 1, 17, pattern(64))},
        {"huge size", dds("DXT1", 1u << 30, 1u << 30, 1, pattern(64))},
    };
    for (const Case& c : cases) {
        Image failed;
        EXPECT_FALSE(load(failed, c.file)) << c.what;
    }

    installGPU({FeatureType::S3TC});
    Image kept;
    ASSERT_TRUE(load(kept, dds("DXT5", 8, 8, 3, levels3)));
    EXPECT_EQ(kept.getPixelFormat(), PF::S3TC_DXT5);
    // With S3TC on the GPU the blocks are kept as they are, so the offsets count compressed bytes:
    // 64, then 16, then 16.
    EXPECT_EQ(levels(kept), (std::vector<Level>{{0, 64}, {64, 16}, {80, 16}}));
    EXPECT_TRUE(kept.isCompressed());
    Image dxt1;
    ASSERT_TRUE(load(dxt1, dds("DXT1", 6, 6, 1, pattern(32))));
    EXPECT_EQ(levels(dxt1), (std::vector<Level>{{0, 32}}));
}

TEST_F(TextureContainers, KTX)
{
    // ATC RGB 8 × 8 with a 4 × 4 level: the size word before the second
    // level is stepped over.
    const Bytes level0 = pattern(32), level1 = pattern(8);
    Image decoded;
    ASSERT_TRUE(load(decoded, ktx(0x8C92, 8, 8, 2, {level0, level1})));
    EXPECT_EQ(decoded.getFileType(), Image::Format::ATITC);
    EXPECT_EQ(decoded.getPixelFormat(), PF::RGBA8888);
    // Offsets in the decoded buffer have no gap between levels, because the size words are not
    // copied into it.
    EXPECT_EQ(levels(decoded), (std::vector<Level>{{0, 256}, {256, 64}}));

    // A level count of 0 stands for one stored level.
    Image single;
    ASSERT_TRUE(load(single, ktx(0x87EE, 4, 4, 0, {pattern(16)})));
    EXPECT_EQ(single.getNumberOfMipmaps(), 1);

    Image unknown, missing;
    EXPECT_FALSE(load(unknown, ktx(0x8C94, 4, 4, 1, {pattern(16)})));
    // 8 × 8 takes four blocks of 8 bytes, so 31 bytes are one too few for level 0.
    EXPECT_FALSE(load(missing, ktx(0x8C92, 8, 8, 1, {pattern(31)})));

    installGPU({FeatureType::ATITC});
    Image kept;
    const Bytes file = ktx(0x8C93, 8, 8, 2, {pattern(64), pattern(16)});
    ASSERT_TRUE(load(kept, file));
    EXPECT_EQ(kept.getPixelFormat(), PF::ATC_EXPLICIT_ALPHA);
    // The file's data is kept whole here, size words included. The second level therefore starts
    // at 64 + 4 = 68.
    EXPECT_EQ(levels(kept), (std::vector<Level>{{0, 64}, {68, 16}}));
    // Before level 0 lie the 64 header bytes, the 4 bytes of its size word and 3 bytes of
    // metadata. The file has 155 bytes, so 155 - 71 = 84 remain: 64 + 4 + 16.
    EXPECT_EQ(kept.getDataLen(), ssize_t(file.size()) - 3 - 68);
    EXPECT_EQ(Bytes(kept.getMipmaps()[1].address, kept.getMipmaps()[1].address + 16), pattern(16));
}
