// Containers of 4 × 4 block data: PKM (ETC1), DDS (S3TC) and KTX (ATITC).
// Their levels are kept for the GPU, or decoded in software when it cannot
// sample them: ETC1 to RGB888, S3TC and ATITC to RGBA8888 in one buffer
// holding every level.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/ByteOrder.h"
#include "base/Configuration.h"
#include "base/ImageLimits.h"
#include "platform/ATITC.h"
#include "platform/BlockImage.h"
#include "platform/ETC1.h"
#include "renderer/Image.h"
#include "renderer/PKM.h"
#include "renderer/PixelFormat.h"
#include "renderer/S3TC.h"
#include "renderer/TextureLevels.h"

namespace kite {

using PF = backend::PixelFormat;
using backend::PixelFormat;

namespace {

// The 4-byte magic and the 124-byte header that follows it.
constexpr size_t kDDSHeaderSize = 128;
constexpr size_t kKTXHeaderSize = 64;
// Every KTX level is preceded by a 32-bit word holding its size.
constexpr size_t kKTXLevelSizeWord = 4;

// What both containers need to know about a block format: how to label it for the GPU, which mode
// to give the software decoder, and the bytes per 4 × 4 block. Blocks of 8 bytes come to 4 bits
// per pixel, blocks of 16 to 8 bits.
struct BlockFormat {
    PixelFormat gpuFormat;
    int decoderMode;
    size_t blockBytes;
};

// The code has no terminating zero, so it must be compared as four bytes and not as a string.
struct DDSFormat {
    char fourCC[4];
    BlockFormat format;
};

constexpr DDSFormat kDDSFormats[] = {
    {{'D', 'X', 'T', '1'}, {PF::S3TC_DXT1, int(S3TCDecodeFlag::DXT1), 8}},
    {{'D', 'X', 'T', '3'}, {PF::S3TC_DXT3, int(S3TCDecodeFlag::DXT3), 16}},
    {{'D', 'X', 'T', '5'}, {PF::S3TC_DXT5, int(S3TCDecodeFlag::DXT5), 16}},
};

struct KTXFormat {
    uint32_t internalFormat;
    BlockFormat format;
};

constexpr KTXFormat kKTXFormats[] = {
    {0x8C92, {PF::ATC_RGB, int(ATITCFormat::ATITC_RGB), 8}},
    {0x8C93, {PF::ATC_EXPLICIT_ALPHA, int(ATITCFormat::ATITC_EXPLICIT_ALPHA), 16}},
    {0x87EE, {PF::ATC_INTERPOLATED_ALPHA, int(ATITCFormat::ATITC_INTERPOLATED_ALPHA), 16}},
};

// Adapts the decoder to the LevelDecoder signature. The mode travels as a plain int so that
// decodeLevels can serve different decoders; it must come from the table belonging to this one.
bool decodeS3TCLevel(const unsigned char* in, size_t inLength, unsigned char* out, int width, int height, int mode)
{
    return s3tcDecode(in, inLength, out, width, height, S3TCDecodeFlag(mode));
}

bool decodeATITCLevel(const unsigned char* in, size_t inLength, unsigned char* out, int width, int height, int mode)
{
    return atitcDecode(in, inLength, out, width, height, ATITCFormat(mode));
}

} // namespace

bool Image::initWithETCData(const unsigned char* data, ssize_t dataLen)
{
    if (data == nullptr || dataLen < ssize_t(kPKMHeaderSize) || !pkmIsValid(data)) {
        return false;
    }
    const uint32_t width = pkmGetWidth(data), height = pkmGetHeight(data);
    const unsigned char* payload = data + kPKMHeaderSize;
    const size_t payloadLength = size_t(dataLen) - kPKMHeaderSize;
    // The payload is measured before it is kept or decoded. ETC1 stores a 4 × 4 block in 8 bytes,
    // so a 5 × 5 picture takes four blocks, or 32 bytes.
    if (!isSaneImageSize(width, height, 4) || payloadLength < etc1GetEncodedDataSize(width, height)) {
        return false;
    }
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    if (Configuration::getInstance()->supportsETC1()) {
        _pixelFormat = PF::ETC;
        // PKM holds a single picture, so no level table is passed: the payload is copied whole and
        // the mipmap count stays 0.
        return keepLevels(payload, payloadLength, nullptr, 0);
    }
    _pixelFormat = PF::RGB888;
    _dataLen = static_cast<ssize_t>(size_t(width) * 3 * height);
    _data = static_cast<unsigned char*>(std::malloc(size_t(_dataLen)));
    // The decoder returns 0 on success. Rows are packed without padding, width * 3 bytes apart,
    // which matches _dataLen.
    if (_data == nullptr || etc1DecodeImage(payload, payloadLength, _data, width, height, 3, width * 3) != 0) {
        releaseData();
        return false;
    }
    return true;
}

bool Image::initWithBlockLevels(const unsigned char* payload, size_t payloadLength, uint32_t width, uint32_t height,
                                uint32_t levelCount, size_t gap, size_t blockBytes, PixelFormat gpuFormat,
                                bool gpuSamples, LevelDecoder decodeLevel, int decoderMode)
{
    // The count is compared while still unsigned. After the cast to int below, a huge value from
    // the file could turn negative and pass an upper bound.
    if (!isSaneImageSize(width, height, 4) || levelCount > uint32_t(kMaxTextureLevels)) {
        return false;
    }
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    TextureLevel levels[kMaxTextureLevels];
    // Level sizes are computed from the dimensions, not taken from the file: 8 × 8 pixels in
    // 8-byte blocks are four blocks, 32 bytes. The payload length bounds the walk, and a result of
    // 0 means there is no level to use.
    const int count = walkTextureLevels(
        _width, _height, int(levelCount), payloadLength, gap,
        [&](int w, int h) {
            const size_t bytes = blockImageBytes(w, h, blockBytes);
            return TextureLevelSize{bytes, bytes};
        },
        levels);
    if (count == 0) {
        return false;
    }
    if (gpuSamples) {
        _pixelFormat = gpuFormat;
        return keepLevels(payload, payloadLength, levels, count);
    }
    _pixelFormat = PF::RGBA8888;
    // Four bytes per pixel for RGBA8888; false asks for one buffer shared by the levels, so
    // _unpack stays false.
    return decodeLevels(payload, levels, count, 4, false, decodeLevel, decoderMode);
}

// A file whose pixel format is none of DXT1, DXT3 and DXT5 is refused.
bool Image::initWithS3TCData(const unsigned char* data, ssize_t dataLen)
{
    // This also covers the header reads below, the furthest of which ends at byte 88.
    if (data == nullptr || dataLen < ssize_t(kDDSHeaderSize)) {
        return false;
    }
    for (const DDSFormat& entry : kDDSFormats) {
        if (std::memcmp(data + 84, entry.fourCC, 4) != 0) {
            continue;
        }
        // A DDS file without mipmaps may store 0 here, yet it still holds its main picture.
        const uint32_t levels = std::max<uint32_t>(1, bytes::readLE32(data + 28));
        // DDS stores height, at 12, before width, at 16, so the two reads look swapped. Its levels
        // follow one another directly, hence a gap of 0.
        return initWithBlockLevels(data + kDDSHeaderSize, size_t(dataLen) - kDDSHeaderSize, bytes::readLE32(data + 16),
                                   bytes::readLE32(data + 12), levels, 0, entry.format.blockBytes,
                                   entry.format.gpuFormat, Configuration::getInstance()->supportsS3TC(),
                                   decodeS3TCLevel, entry.format.decoderMode);
    }
    return false;
}

// A level count of 0 means, in KTX, one stored level. A file whose internal
// format is not one of the three ATITC formats is refused.
bool Image::initWithATITCData(const unsigned char* data, ssize_t dataLen)
{
    if (data == nullptr || dataLen < ssize_t(kKTXHeaderSize)) {
        return false;
    }
    // Added in 64 bits so that a huge metadata length cannot wrap round. With 20 bytes of metadata
    // the first level starts at 64 + 20 + 4 = 88, just past its size word.
    const uint64_t payloadStart = kKTXHeaderSize + uint64_t(bytes::readLE32(data + 60)) + kKTXLevelSizeWord;
    // Must precede the subtraction below, which would wrap to a huge length if the start lay
    // beyond the end.
    if (payloadStart > uint64_t(dataLen)) {
        return false;
    }
    for (const KTXFormat& entry : kKTXFormats) {
        if (bytes::readLE32(data + 28) != entry.internalFormat) {
            continue;
        }
        const uint32_t levels = std::max<uint32_t>(1, bytes::readLE32(data + 56));
        // Unlike DDS, KTX stores width before height. The gap steps over the size word of each
        // later level; the first one is already behind payloadStart. The stored sizes themselves
        // are not read.
        return initWithBlockLevels(
            data + payloadStart, size_t(dataLen) - size_t(payloadStart), bytes::readLE32(data + 36),
            bytes::readLE32(data + 40), levels, kKTXLevelSizeWord, entry.format.blockBytes, entry.format.gpuFormat,
            Configuration::getInstance()->supportsATITC(), decodeATITCLevel, entry.format.decoderMode);
    }
    return false;
}

} // namespace kite
