#pragma once

// A decoded picture in main memory: plain pixels, or the mipmap levels of a
// compressed texture container, recognised from the first bytes of a file or
// buffer (gzip and CCZ data are unpacked first). Uncompressed RGB(A) images
// can be written back as PNG or JPEG.

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "base/Ref.h"
#include "platform/NewFile.h"
#include "renderer/backend/Types.h"

namespace kite {

struct TGAImage;
struct TextureLevel;

struct MipmapInfo {
    unsigned char* address = nullptr;
    int len = 0;
};

class Image : public Ref {
public:
    enum class Format : int32_t {
        JPG = 0,
        PNG = 1,
        TIFF = 2,
        WEBP = 3,
        PVR = 4,
        ETC = 5,
        S3TC = 6,
        ATITC = 7,
        TGA = 8,
        UNKNOWN = 10,
    };

    static constexpr int kMaxMipmaps = 16;

    Image();
    ~Image() override;

    // Every init returns false on failure and may be called once.
    bool initWithImageFile(const std::string& path);
    // For the loader thread: the path is already resolved.
    bool initWithImageFileThreadSafe(const std::string& fullPath);
    // Copies what it keeps; the caller keeps the bytes.
    bool initWithImageData(const unsigned char* data, ssize_t dataLen);
    // width × height RGBA8888 pixels, which dataLen must hold; bitsPerComponent
    // is not used.
    bool initWithRawData(const unsigned char* data, ssize_t dataLen, int width, int height, int bitsPerComponent,
                         bool preMultiplied);

    bool initWithPngData(const unsigned char* data, ssize_t dataLen);
    bool initWithJpgData(const unsigned char* data, ssize_t dataLen);
    bool initWithTiffData(const unsigned char* data, ssize_t dataLen);
    bool initWithWebpData(const unsigned char* data, ssize_t dataLen);
    // Takes over the record's pixels on success (the record stays the caller's).
    bool initWithTGAData(TGAImage* tgaData);

    // Texture containers. Levels are kept for the GPU when it samples their
    // format, otherwise decoded in software.
    bool initWithPVRData(const unsigned char* data, ssize_t dataLen);
    bool initWithPVRv2Data(const unsigned char* data, ssize_t dataLen);
    bool initWithPVRv3Data(const unsigned char* data, ssize_t dataLen);
    bool initWithETCData(const unsigned char* data, ssize_t dataLen);
    bool initWithS3TCData(const unsigned char* data, ssize_t dataLen);
    bool initWithATITCData(const unsigned char* data, ssize_t dataLen);

    // Writes RGBA8888 or RGB888 pixels as ".png" (alpha dropped when isToRGB)
    // or ".jpg", chosen by the extension in any case. The file is written
    // for its owner (mode 0600) under a temporary name beside the path and
    // takes the name when complete, as placing says: by default it replaces
    // whatever is at the name (a link there is replaced, never followed).
    bool saveToFile(const std::string& path, bool isToRGB, FilePlacing placing = FilePlacing::replacing);

    static bool isPng(const unsigned char* data, ssize_t dataLen);
    static bool isJpg(const unsigned char* data, ssize_t dataLen);
    static bool isTiff(const unsigned char* data, ssize_t dataLen);
    static bool isWebp(const unsigned char* data, ssize_t dataLen);
    static bool isPvr(const unsigned char* data, ssize_t dataLen);
    static bool isEtc(const unsigned char* data, ssize_t dataLen);
    static bool isS3TC(const unsigned char* data, ssize_t dataLen);
    static bool isATITC(const unsigned char* data, ssize_t dataLen);
    static Format detectFormat(const unsigned char* data, ssize_t dataLen);

    unsigned char* getData() const { return _data; }
    ssize_t getDataLen() const { return _dataLen; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    Format getFileType() const { return _fileType; }
    backend::PixelFormat getPixelFormat() const { return _pixelFormat; }
    const MipmapInfo* getMipmaps() const { return _mipmaps; }
    int getNumberOfMipmaps() const { return _numberOfMipmaps; }
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    const std::string& getFilePath() const { return _filePath; }
    // Looked up in the pixel-format information map; for formats without an
    // entry, the format's own bits per pixel, and compressed for the
    // compressed ones.
    int getBitPerPixel() const;
    bool isCompressed() const;
    bool hasAlpha() const;
    bool isUnpacked() const { return _unpack; }

    // Multiplies the colour of every RGBA8888 pixel by its alpha.
    void premultiplyAlpha();

    // Whether PVR version 2 files carry premultiplied alpha; process-wide,
    // set once at start-up, false until then.
    static void setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied);

private:
    // The format's entry in the pixel-format information map, or null.
    static const PixelFormatInfo* pixelFormatInfo(backend::PixelFormat format);
    bool decode(const unsigned char* data, ssize_t dataLen);
    // The encoders write into an open file, flushed, which the caller
    // places; no C++ object lives across their libraries' long jumps.
    bool savePNG(std::FILE* file, bool isToRGB) const;
    bool saveJPG(std::FILE* file) const;
    // The R, G, B bytes of the RGBA8888 pixels (from malloc), or null.
    // Never inlined: the writers call it after their libpng/libjpeg setjmp,
    // and GCC at -O2 then warns that its locals may be clobbered.
    [[gnu::noinline]] unsigned char* copyWithoutAlpha() const;

    // Decodes one compressed level into width × height pixels; `variant`
    // tells the decoder which kind of blocks it reads.
    using LevelDecoder = bool (*)(const unsigned char* in, size_t inLength, unsigned char* out, int width, int height,
                                  int variant);
    // Keeps a copy of the payload with one mipmap entry per level.
    bool keepLevels(const unsigned char* payload, size_t payloadLength, const TextureLevel* levels, int count);
    // Decodes every level at bytesPerPixel, into one buffer for them all or,
    // with separateBuffers, one buffer per level (unpack).
    bool decodeLevels(const unsigned char* payload, const TextureLevel* levels, int count, size_t bytesPerPixel,
                      bool separateBuffers, LevelDecoder decodeLevel, int variant);
    // Lays out and keeps (or decodes) the levels of a PVR payload whose
    // first levelBytes bytes hold levels; width and height are set.
    bool initWithPVRLevels(const unsigned char* payload, size_t payloadLength, size_t levelBytes, int maxLevels,
                           backend::PixelFormat source, backend::PixelFormat format, int bitsPerPixel);
    // The same for the levels of 4 × 4 blocks of a DDS or KTX payload,
    // `gap` bytes apart; decoded to RGBA8888 unless the GPU samples them.
    bool initWithBlockLevels(const unsigned char* payload, size_t payloadLength, uint32_t width, uint32_t height,
                             uint32_t levelCount, size_t gap, size_t blockBytes, backend::PixelFormat gpuFormat,
                             bool gpuSamples, LevelDecoder decodeLevel, int decoderMode);
    void releaseData();

    inline static bool _pvrImagesHavePremultipliedAlpha = false;

    unsigned char* _data = nullptr;
    ssize_t _dataLen = 0;
    int _width = 0;
    int _height = 0;
    bool _unpack = false;
    Format _fileType = Format::UNKNOWN;
    backend::PixelFormat _pixelFormat = backend::PixelFormat::NONE;
    MipmapInfo _mipmaps[kMaxMipmaps];
    int _numberOfMipmaps = 0;
    bool _hasPremultipliedAlpha = false;
    std::string _filePath;
};

} // namespace kite
