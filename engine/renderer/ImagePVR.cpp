// PVR texture containers, versions 2 and 3. Their levels are kept for the
// GPU, or decoded in software (PVRTC to RGBA8888, ETC1 to RGB888) when the
// GPU cannot sample them; each decoded level gets a buffer of its own.

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>

#include "base/ByteOrder.h"
#include "base/Configuration.h"
#include "base/ImageLimits.h"
#include "platform/ETC1.h"
#include "renderer/Image.h"
#include "renderer/PVRTC.h"
#include "renderer/PixelFormat.h"
#include "renderer/TextureLevels.h"

namespace kite {

using PF = backend::PixelFormat;
using backend::PixelFormat;

namespace {

constexpr size_t kPvrHeaderSize = 52;
constexpr uint32_t kVersion3 = 0x03525650;
constexpr uint32_t kVersion3Premultiplied = 2;
constexpr uint32_t kVersion2BGRA8888 = 0x1A;

// Keys are the low byte of the header's type word, which initWithPVRv2Data masks out before the
// lookup; a type without an entry fails the load.
const std::map<uint32_t, PixelFormat> kVersion2Formats = {
    {0x10, PF::RGBA4444}, {0x11, PF::RGB5A1},   {0x12, PF::RGBA8888}, {0x13, PF::RGB565},
    {0x15, PF::RGB888},   {0x16, PF::I8},       {0x17, PF::AI88},     {0x18, PF::PVRTC2A},
    {0x19, PF::PVRTC4A},  {0x1A, PF::BGRA8888}, {0x1B, PF::A8},
};

// Keys are 64-bit codes joined from the header words at offsets 8 (low half) and 12 (high half).
// For A8 the word at 8 is 0x61 and the word at 12 is 8; the PVRTC and ETC codes leave the high
// half zero.
const std::map<uint64_t, PixelFormat> kVersion3Formats = {
    {0x0808080861726762, PF::BGRA8888},
    {0x0808080861626772, PF::RGBA8888},
    {0x0404040461626772, PF::RGBA4444},
    {0x0105050561626772, PF::RGB5A1},
    {0x0005060500626772, PF::RGB565},
    {0x0008080800626772, PF::RGB888},
    {0x0000000800000061, PF::A8},
    {0x000000080000006C, PF::I8},
    {0x000008080000616C, PF::AI88},
    {0, PF::PVRTC2},
    {1, PF::PVRTC2A},
    {2, PF::PVRTC4},
    {3, PF::PVRTC4A},
    {6, PF::ETC},
};

bool isPVRTC2(PixelFormat f)
{
    return f == PF::PVRTC2 || f == PF::PVRTC2A;
}
bool isPVRTC4(PixelFormat f)
{
    return f == PF::PVRTC4 || f == PF::PVRTC4A;
}

// gpuSupport fills this by position, so a new or moved field needs the same change in its return
// statement.
struct Support {
    bool pvrtc, etc1, bgra8888, npot;
};

Support gpuSupport()
{
    const Configuration* configuration = Configuration::getInstance();
    return {configuration->supportsPVRTC(), configuration->supportsETC1(), configuration->supportsBGRA8888(),
            configuration->supportsNPOT()};
}

// What the levels become when the GPU cannot sample the container's format.
PixelFormat fallbackFormat(PixelFormat source, const Support& support)
{
    if ((isPVRTC2(source) || isPVRTC4(source)) && !support.pvrtc) {
        return PF::RGBA8888;
    }
    if (source == PF::ETC && !support.etc1) {
        return PF::RGB888;
    }
    return source;
}

// Levels smaller than two blocks (or pixels) across or down are counted as
// two, except ETC1, whose levels hold exactly the blocks they cover.
TextureLevelSize pvrLevelSize(PixelFormat source, int bitsPerPixel, int width, int height)
{
    if (isPVRTC2(source) || isPVRTC4(source)) {
        const size_t bytes = pvrtcDataBytes(width, height, isPVRTC2(source));
        return {bytes, bytes};
    }
    if (source == PF::ETC) {
        const size_t bytes = etc1GetEncodedDataSize(uint32_t(width), uint32_t(height));
        return {bytes, bytes};
    }
    // The first size has both sides raised to two, the second is the exact size rounded up to
    // whole bytes: a 1 × 1 level at 32 bits gives 2 × 2 × 32 / 8 = 16 and (32 + 7) / 8 = 4. The
    // casts come before the products so that these are not computed in int.
    const size_t bits = size_t(std::max(2, width)) * size_t(std::max(2, height)) * size_t(bitsPerPixel);
    return {bits / 8, (size_t(width) * size_t(height) * size_t(bitsPerPixel) + 7) / 8};
}

bool decodePVRTCLevel(const unsigned char* in, size_t inLength, unsigned char* out, int width, int height, int twoBit)
{
    return pvrtcDecompress(in, inLength, width, height, out, twoBit != 0);
}

bool decodeETC1Level(const unsigned char* in, size_t inLength, unsigned char* out, int width, int height, int)
{
    // etc1DecodeImage reports success as 0, which becomes true here. Rows are packed at 3 bytes
    // per pixel without padding, and the unnamed last parameter gives both decoders the same
    // signature.
    return etc1DecodeImage(in, inLength, out, uint32_t(width), uint32_t(height), 3, uint32_t(width) * 3) == 0;
}

} // namespace

bool Image::initWithPVRData(const unsigned char* data, ssize_t dataLen)
{
    // The two magic numbers sit at different offsets, 44 for version 2 and 0 for version 3, and
    // each loader tests its own before it changes a member.
    return initWithPVRv2Data(data, dataLen) || initWithPVRv3Data(data, dataLen);
}

// Expects _width and _height to be set already, and maxLevels to be at most kMaxTextureLevels, the
// size of the array handed to the walk.
bool Image::initWithPVRLevels(const unsigned char* payload, size_t payloadLength, size_t levelBytes, int maxLevels,
                              PixelFormat source, PixelFormat format, int bitsPerPixel)
{
    TextureLevel levels[kMaxTextureLevels];
    // bitsPerPixel describes format, not source. The two differ just for PVRTC and ETC1, whose
    // sizes pvrLevelSize works out without the rate.
    const int rate = isPVRTC2(source) ? 2 : isPVRTC4(source) ? 4 : bitsPerPixel;
    const int count = walkTextureLevels(
        _width, _height, maxLevels, levelBytes, 0, [&](int w, int h) { return pvrLevelSize(source, rate, w, h); },
        levels);
    if (count == 0) {
        return false;
    }
    _pixelFormat = format;
    if (format == source) {
        return keepLevels(payload, payloadLength, levels, count);
    }
    if (source == PF::ETC) {
        return decodeLevels(payload, levels, count, 3, true, decodeETC1Level, 0);
    }
    return decodeLevels(payload, levels, count, 4, true, decodePVRTCLevel, isPVRTC2(source) ? 1 : 0);
}

bool Image::initWithPVRv2Data(const unsigned char* data, ssize_t dataLen)
{
    // The length is compared as a signed number, so a negative one fails instead of turning into a
    // huge size_t. Passing means that the fixed header offsets read below lie inside the data.
    if (data == nullptr || dataLen < ssize_t(kPvrHeaderSize) || std::memcmp(data + 44, "PVR!", 4) != 0) {
        return false;
    }
    // This path reads no alpha flag from the header, so the image takes over the general setting;
    // version 3 tests a flag bit instead.
    _hasPremultipliedAlpha = _pvrImagesHavePremultipliedAlpha;
    const Support support = gpuSupport();
    const uint32_t height = bytes::readLE32(data + 4), width = bytes::readLE32(data + 8);
    if (!support.npot && (!std::has_single_bit(width) || !std::has_single_bit(height))) {
        return false;
    }
    const uint32_t type = bytes::readLE32(data + 16) & 0xFF;
    const auto found = kVersion2Formats.find(type);
    if (found == kVersion2Formats.end() || (type == kVersion2BGRA8888 && !support.bgra8888)) {
        return false;
    }
    const PixelFormat format = fallbackFormat(found->second, support);
    const PixelFormatInfo* info = pixelFormatInfo(format);
    const size_t payloadLength = size_t(dataLen) - kPvrHeaderSize;
    // No level count is read from this header: the walk gets levelBytes as its byte total and may
    // go up to kMaxTextureLevels.
    const uint32_t levelBytes = bytes::readLE32(data + 20);
    if (info == nullptr || !isSaneImageSize(width, height, 4) || levelBytes > payloadLength) {
        return false;
    }
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    return initWithPVRLevels(data + kPvrHeaderSize, payloadLength, levelBytes, kMaxTextureLevels, found->second, format,
                             info->bitsPerPixel);
}

bool Image::initWithPVRv3Data(const unsigned char* data, ssize_t dataLen)
{
    if (data == nullptr || dataLen < ssize_t(kPvrHeaderSize) || bytes::readLE32(data) != kVersion3) {
        return false;
    }
    const Support support = gpuSupport();
    const uint64_t code = uint64_t(bytes::readLE32(data + 8)) | uint64_t(bytes::readLE32(data + 12)) << 32;
    const auto found = kVersion3Formats.find(code);
    if (found == kVersion3Formats.end() || (found->second == PF::BGRA8888 && !support.bgra8888)) {
        return false;
    }
    const PixelFormat format = fallbackFormat(found->second, support);
    const PixelFormatInfo* info = pixelFormatInfo(format);
    if (info == nullptr) {
        return false;
    }
    if ((bytes::readLE32(data + 4) & kVersion3Premultiplied) != 0) {
        _hasPremultipliedAlpha = true;
    }

    const uint32_t height = bytes::readLE32(data + 24), width = bytes::readLE32(data + 28);
    const uint32_t levels = bytes::readLE32(data + 44);
    // Summed in 64 bits, since 52 plus a 32-bit length of up to 4294967295 would wrap in 32.
    const uint64_t payloadStart = kPvrHeaderSize + uint64_t(bytes::readLE32(data + 48));
    // payloadStart may equal dataLen, which leaves an empty payload; anything larger would make
    // the subtraction below wrap. The level count is bounded while still unsigned, before its cast
    // to int.
    if (!isSaneImageSize(width, height, 4) || payloadStart > uint64_t(dataLen) || levels == 0 ||
        levels > uint32_t(kMaxTextureLevels)) {
        return false;
    }
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    const size_t payloadLength = size_t(dataLen) - size_t(payloadStart);
    return initWithPVRLevels(data + payloadStart, payloadLength, payloadLength, int(levels), found->second, format,
                             info->bitsPerPixel);
}

} // namespace kite
