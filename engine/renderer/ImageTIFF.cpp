// TIFF through libtiff, read from memory through client callbacks. The
// library delivers RGBA with associated (premultiplied) alpha.

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/ImageLimits.h"
#include "renderer/Image.h"
#include "renderer/PixelFormat.h"
#include "renderer/TIFFMemoryFile.h"

namespace kite {

using PF = backend::PixelFormat;

namespace {

constexpr size_t kMaxReadChunk = size_t(1) << 31;

tmsize_t tiffRead(thandle_t handle, void* out, tmsize_t size)
{
    auto* file = static_cast<TIFFMemoryFile*>(handle);
    // A read is all or nothing: with 100 bytes and the offset at 90, a request for 20 returns 0
    // and moves nothing. The subtraction cannot wrap because seek keeps the offset at or below the
    // size.
    if (size < 0 || uint64_t(size) > file->size - file->offset) {
        return 0;
    }
    auto* target = static_cast<unsigned char*>(out);
    // A request of 5 GiB is copied in three steps of 2, 2 and 1 GiB.
    for (size_t left = size_t(size); left > 0;) {
        const size_t chunk = std::min(left, kMaxReadChunk);
        std::memcpy(target, file->data + file->offset, chunk);
        file->offset += chunk;
        target += chunk;
        left -= chunk;
    }
    return size;
}

tmsize_t tiffWrite(thandle_t, void*, tmsize_t)
{
    return 0;
}

toff_t tiffSeek(thandle_t handle, toff_t offset, int whence)
{
    auto* file = static_cast<TIFFMemoryFile*>(handle);
    // The cast to a signed offset restores backward seeks, which arrive as huge unsigned values; a
    // result of -1 turns into the largest toff_t.
    return static_cast<toff_t>(file->seek(static_cast<int64_t>(offset), whence));
}

int tiffClose(thandle_t)
{
    // There is nothing to release: the bytes belong to the caller and the TIFFMemoryFile is a
    // local of initWithTiffData.
    return 0;
}

toff_t tiffSize(thandle_t handle)
{
    return static_cast<TIFFMemoryFile*>(handle)->size;
}

int tiffMap(thandle_t, void**, toff_t*)
{
    // Zero tells libtiff that the file cannot be mapped, so it goes through tiffRead and tiffSeek.
    return 0;
}

void tiffUnmap(thandle_t, void*, toff_t) {}

// Failures are reported by the result, never printed.
int tiffQuiet(TIFF*, void*, const char*, const char*, va_list)
{
    // Nonzero marks the message as handled, which keeps libtiff from passing it on to its global
    // handlers.
    return 1;
}

} // namespace

// Moves to base + offset and returns the new position, or returns -1 and stays put. With a size of
// 100, -10 from SEEK_END gives 90 and +1 fails, while the end itself is allowed. The overflow test
// comes first, as the sums after it would be undefined otherwise.
int64_t TIFFMemoryFile::seek(int64_t offset, int whence)
{
    int64_t base = 0;
    if (whence == SEEK_CUR) {
        base = static_cast<int64_t>(this->offset);
    }
    if (whence == SEEK_END) {
        base = static_cast<int64_t>(size);
    }
    if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0 || uint64_t(base + offset) > size) {
        return -1;
    }
    this->offset = static_cast<uint64_t>(base + offset);
    return base + offset;
}

bool Image::initWithTiffData(const unsigned char* data, ssize_t dataLen)
{
    if (data == nullptr || dataLen <= 0) {
        return false;
    }
    TIFFMemoryFile file{data, static_cast<uint64_t>(dataLen), 0};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) {
        return false;
    }
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiffQuiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiffQuiet, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(kMaxDecodedImageBytes));
    TIFF* tiff = TIFFClientOpenExt("file.tif", "r", &file, tiffRead, tiffWrite, tiffSeek, tiffClose, tiffSize, tiffMap,
                                   tiffUnmap, options);
    // libtiff has copied what it needs from the options by now, so they can go whether or not the
    // open succeeded.
    TIFFOpenOptionsFree(options);
    if (tiff == nullptr) {
        return false;
    }

    uint32_t width = 0, height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    bool decoded = false;
    if (isSaneImageSize(width, height, 4)) {
        _width = static_cast<int>(width);
        _height = static_cast<int>(height);
        _pixelFormat = PF::RGBA8888;
        const size_t pixels = size_t(width) * height;
        auto* raster = static_cast<uint32_t*>(_TIFFmalloc(static_cast<tmsize_t>(pixels * sizeof(uint32_t))));
        // The top-left orientation puts the top row first in the raster, and the final 0 lets
        // libtiff carry on past read errors in the image data.
        if (raster != nullptr && TIFFReadRGBAImageOriented(tiff, width, height, raster, ORIENTATION_TOPLEFT, 0) != 0) {
            _dataLen = static_cast<ssize_t>(pixels * 4);
            // The pixels move to a malloc buffer because the raster came from _TIFFmalloc and has
            // to go back through _TIFFfree.
            _data = static_cast<unsigned char*>(std::malloc(pixels * 4));
            if (_data != nullptr) {
                std::memcpy(_data, raster, pixels * 4);
                _hasPremultipliedAlpha = true;
                decoded = true;
            }
        }
        _TIFFfree(raster);
    }
    TIFFClose(tiff);
    return decoded;
}

} // namespace kite
