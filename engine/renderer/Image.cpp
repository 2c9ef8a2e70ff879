/*
 * Takes a file or buffer through one path: unwrap gzip or CCZ, recognise the format by its leading
 * bytes, then hand over to the decoder of that format. TGA is tried last, for data that matches no
 * signature. A successful decoder leaves size, pixel format and buffer in the object's fields,
 * which the queries, premultiplyAlpha and saveToFile then read. Ownership of that buffer depends
 * on _unpack, and releaseData is the place that tells the two layouts apart, so both the
 * destructor and failing decoders go through it.
 */
#include "renderer/Image.h"

#include <cstdlib>
#include <cstring>

#include "base/Data.h"
#include "base/ImageLimits.h"
#include "platform/FileUtils.h"
#include "platform/TGA.h"
#include "platform/ZipUtils.h"
#include "renderer/PKM.h"
#include "renderer/PixelFormat.h"

namespace kite {

using PF = backend::PixelFormat;

namespace {

// The count is passed explicitly because a signature may contain zero bytes, as "II\x2A\x00" does.
// The length is tested before memcmp reads.
bool bytesAt(const unsigned char* data, ssize_t dataLen, ssize_t at, const char* expected, ssize_t count)
{
    return data != nullptr && dataLen >= at + count && std::memcmp(data + at, expected, size_t(count)) == 0;
}

} // namespace

Image::Image() = default;

Image::~Image()
{
    releaseData();
}

void Image::releaseData()
{
    // With _unpack set, each level has its own allocation and _data is merely an alias of level 0,
    // so freeing it too would be a double free. Otherwise _data is the one allocation and the
    // level addresses point into it.
    if (_unpack) {
        for (int i = 0; i < _numberOfMipmaps; ++i) {
            std::free(_mipmaps[i].address);
        }
    } else {
        std::free(_data);
    }
    _data = nullptr;
    _dataLen = 0;
    _unpack = false;
    _numberOfMipmaps = 0;
    for (MipmapInfo& level : _mipmaps) {
        level = MipmapInfo{};
    }
}

void Image::setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied)
{
    _pvrImagesHavePremultipliedAlpha = haveAlphaPremultiplied;
}

bool Image::initWithImageFile(const std::string& path)
{
    _filePath = FileUtils::getInstance()->fullPathForFilename(path);
    // The bytes must stay alive until initWithImageData returns, so they are held in a local.
    Data data = FileUtils::getInstance()->getDataFromFile(_filePath);
    return !data.isNull() && initWithImageData(data.getBytes(), static_cast<ssize_t>(data.getSize()));
}

bool Image::initWithImageFileThreadSafe(const std::string& fullPath)
{
    _filePath = fullPath;
    Data data = FileUtils::getInstance()->getDataFromFile(_filePath);
    return !data.isNull() && initWithImageData(data.getBytes(), static_cast<ssize_t>(data.getSize()));
}

bool Image::initWithImageData(const unsigned char* data, ssize_t dataLen)
{
    if (data == nullptr || dataLen < 1) {
        return false;
    }
    unsigned char* unpacked = nullptr;
    ssize_t unpackedLen = 0;
    // One wrapper is removed at most: the result goes to decode, not back through this method, so
    // a gzip inside a gzip is not opened.
    if (ZipUtils::isCCZBuffer(data, dataLen)) {
        unpackedLen = ZipUtils::inflateCCZBuffer(data, dataLen, &unpacked);
    } else if (ZipUtils::isGZipBuffer(data, dataLen)) {
        unpackedLen = ZipUtils::inflateMemory(data, dataLen, &unpacked);
    } else {
        return decode(data, dataLen);
    }
    // An inflater that fails leaves a null pointer or a length below 1, and decode is then not
    // called. The unpacked bytes are freed whatever the outcome, so a decoder must copy what it
    // keeps.
    const bool decoded = unpacked != nullptr && unpackedLen > 0 && decode(unpacked, unpackedLen);
    std::free(unpacked);
    return decoded;
}

bool Image::decode(const unsigned char* data, ssize_t dataLen)
{
    // Recorded before decoding, so the detected type stays set even when the decoder then fails.
    _fileType = detectFormat(data, dataLen);
    switch (_fileType) {
    case Format::JPG:
        return initWithJpgData(data, dataLen);
    case Format::PNG:
        return initWithPngData(data, dataLen);
    case Format::TIFF:
        return initWithTiffData(data, dataLen);
    case Format::WEBP:
        return initWithWebpData(data, dataLen);
    case Format::PVR:
        return initWithPVRData(data, dataLen);
    case Format::ETC:
        return initWithETCData(data, dataLen);
    case Format::S3TC:
        return initWithS3TCData(data, dataLen);
    case Format::ATITC:
        return initWithATITCData(data, dataLen);
    default:
        break;
    }
    // Reached for Format::UNKNOWN. On success initWithTGAData replaces that type with TGA and
    // detaches the pixels from the record, which is why the record can be destroyed in both cases.
    TGAImage* tga = tgaLoadBuffer(data, static_cast<size_t>(dataLen));
    const bool decoded = tga != nullptr && tga->status == TGA_OK && initWithTGAData(tga);
    tgaDestroy(tga);
    return decoded;
}

bool Image::isPng(const unsigned char* data, ssize_t dataLen)
{
    return dataLen >= 9 && bytesAt(data, dataLen, 0, "\x89PNG\r\n\x1A\n", 8);
}

bool Image::isJpg(const unsigned char* data, ssize_t dataLen)
{
    return dataLen >= 5 && bytesAt(data, dataLen, 0, "\xFF\xD8", 2);
}

bool Image::isTiff(const unsigned char* data, ssize_t dataLen)
{
    // The two byte orders of TIFF: "II" is little-endian and "MM" big-endian, each followed by 42
    // in that order.
    return dataLen >= 5 && (bytesAt(data, dataLen, 0, "II\x2A\x00", 4) || bytesAt(data, dataLen, 0, "MM\x00\x2A", 4));
}

bool Image::isWebp(const unsigned char* data, ssize_t dataLen)
{
    // Bytes 4 to 7 hold the RIFF size, which differs from file to file and is not compared.
    return dataLen >= 13 && bytesAt(data, dataLen, 0, "RIFF", 4) && bytesAt(data, dataLen, 8, "WEBP", 4);
}

bool Image::isPvr(const unsigned char* data, ssize_t dataLen)
{
    // Version 2 has its tag at offset 44 of a 52-byte header, while version 3 begins with its tag.
    return dataLen >= 52 && (bytesAt(data, dataLen, 44, "PVR!", 4) || bytesAt(data, dataLen, 0, "PVR\x03", 4));
}

bool Image::isEtc(const unsigned char* data, ssize_t dataLen)
{
    // pkmIsValid receives no length, so the whole header must be known to be present first.
    return data != nullptr && dataLen >= ssize_t(kPKMHeaderSize) && pkmIsValid(data);
}

bool Image::isS3TC(const unsigned char* data, ssize_t dataLen)
{
    return bytesAt(data, dataLen, 0, "DDS", 3);
}

bool Image::isATITC(const unsigned char* data, ssize_t dataLen)
{
    // Byte 0 of a KTX identifier is not a letter and is skipped.
    return bytesAt(data, dataLen, 1, "KTX", 3);
}

Image::Format Image::detectFormat(const unsigned char* data, ssize_t dataLen)
{
    using Recogniser = bool (*)(const unsigned char*, ssize_t);
    static constexpr struct {
        Recogniser recognises;
        Format format;
    } kRecognisers[] = {
        {isPng, Format::PNG}, {isJpg, Format::JPG}, {isTiff, Format::TIFF}, {isWebp, Format::WEBP},
        {isPvr, Format::PVR}, {isEtc, Format::ETC}, {isS3TC, Format::S3TC}, {isATITC, Format::ATITC},
    };
    // The first match wins, so the table's order decides, not the order of the enum.
    for (const auto& entry : kRecognisers) {
        if (entry.recognises(data, dataLen)) {
            return entry.format;
        }
    }
    return Format::UNKNOWN;
}

bool Image::initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height, int, bool preMultiplied)
{
    if (data == nullptr || width <= 0 || height <= 0 || !isSaneImageSize(uint64_t(width), uint64_t(height), 4)) {
        return false;
    }
    // A 2 × 3 picture needs 24 bytes. Longer input is accepted and its tail ignored.
    const size_t size = size_t(width) * size_t(height) * 4;
    if (dataLen < 0 || size_t(dataLen) < size) {
        return false;
    }
    auto* pixels = static_cast<unsigned char*>(std::malloc(size));
    if (pixels == nullptr) {
        return false;
    }
    std::memcpy(pixels, data, size);
    // The old buffer is released only after the copy is made, so a failed allocation leaves the
    // image as it was, and data may even point into the old pixels.
    releaseData();
    _data = pixels;
    _dataLen = static_cast<ssize_t>(size);
    _width = width;
    _height = height;
    _pixelFormat = PF::RGBA8888;
    _hasPremultipliedAlpha = preMultiplied;
    return true;
}

bool Image::initWithTGAData(TGAImage* tga)
{
    if (tga == nullptr || tga->imageData == nullptr || tga->width <= 0 || tga->height <= 0) {
        return false;
    }
    backend::PixelFormat format = PF::NONE;
    // TGA types 2 and 10 are true colour, plain and run-length encoded; type 3 is plain greyscale.
    // Other combinations, such as 16-bit colour, leave the format at NONE and are refused before a
    // field changes.
    if (tga->type == 2 || tga->type == 10) {
        if (tga->pixelDepth == 32) {
            format = PF::RGBA8888;
        }
        if (tga->pixelDepth == 24) {
            format = PF::RGB888;
        }
    } else if (tga->type == 3 && tga->pixelDepth == 8) {
        format = PF::I8;
    }
    if (format == PF::NONE) {
        return false;
    }
    _pixelFormat = format;
    _width = tga->width;
    _height = tga->height;
    _data = tga->imageData;
    // Ownership passes to the image here; clearing the pointer keeps the record from referring to
    // the same pixels.
    tga->imageData = nullptr;
    _dataLen = static_cast<ssize_t>(size_t(_width) * size_t(_height) * (tga->pixelDepth / 8));
    _fileType = Format::TGA;
    return true;
}

void Image::premultiplyAlpha()
{
    if (_pixelFormat != PF::RGBA8888 || _data == nullptr) {
        return;
    }
    const size_t pixels = size_t(_width) * size_t(_height);
    for (unsigned char* p = _data; p < _data + pixels * 4; p += 4) {
        // Adding 1 lets a shift replace the division by 255: alpha 255 becomes 256 and leaves
        // colour unchanged, alpha 0 gives 0, and colour 200 with alpha 127 gives 200 * 128 >> 8 =
        // 100. The flag is not consulted, so a second call would darken the picture again.
        const unsigned alpha = p[3] + 1u;
        for (int c = 0; c < 3; ++c) {
            p[c] = static_cast<unsigned char>((p[c] * alpha) >> 8);
        }
    }
    _hasPremultipliedAlpha = true;
}

const PixelFormatInfo* Image::pixelFormatInfo(backend::PixelFormat format)
{
    const auto& infoMap = pixelFormatInfoMap();
    const auto found = infoMap.find(format);
    return found == infoMap.end() ? nullptr : &found->second;
}

int Image::getBitPerPixel() const
{
    const PixelFormatInfo* info = pixelFormatInfo(_pixelFormat);
    return info != nullptr ? info->bitsPerPixel : backend::bitsPerPixel(_pixelFormat);
}

bool Image::isCompressed() const
{
    const PixelFormatInfo* info = pixelFormatInfo(_pixelFormat);
    if (info != nullptr) {
        return info->compressed;
    }
    // Relies on the enum listing the compressed formats contiguously between these two. A
    // compressed format added outside that range needs a map entry.
    return _pixelFormat >= PF::PVRTC4 && _pixelFormat <= PF::ATC_INTERPOLATED_ALPHA;
}

bool Image::hasAlpha() const
{
    const PixelFormatInfo* info = pixelFormatInfo(_pixelFormat);
    return info != nullptr && info->alpha;
}

bool Image::saveToFile(const std::string& path, bool isToRGB, FilePlacing placing)
{
    // Checked before the file is created, because the encoders assume three or four bytes per
    // pixel.
    if ((_pixelFormat != PF::RGBA8888 && _pixelFormat != PF::RGB888) || _data == nullptr || isCompressed()) {
        return false;
    }
    FileUtils* files = FileUtils::getInstance();
    const std::string extension = files->getFileExtension(path);
    const bool png = extension == ".png";
    if (!png && extension != ".jpg") {
        return false;
    }
    NewFile file(files->getPathForFileOpen(path), placing);
    if (file.stream() == nullptr) {
        return false;
    }
    const bool encoded = png ? savePNG(file.stream(), isToRGB) : saveJPG(file.stream());
    // The order matters: the file takes its name only after the encoder has succeeded and flushed.
    return encoded && file.place() && file.close();
}

unsigned char* Image::copyWithoutAlpha() const
{
    const size_t pixels = size_t(_width) * size_t(_height);
    auto* rgb = static_cast<unsigned char*>(std::malloc(pixels * 3));
    if (rgb == nullptr) {
        return nullptr;
    }
    for (size_t i = 0; i < pixels; ++i) {
        // Pixel 2, for example, is read from bytes 8 to 10 and written to bytes 6 to 8. The caller
        // must hold RGBA8888 pixels and frees the result.
        std::memcpy(rgb + 3 * i, _data + 4 * i, 3);
    }
    return rgb;
}

} // namespace kite
