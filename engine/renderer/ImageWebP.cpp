// WebP through libwebp, decoded straight into the image's own buffer.

#include <webp/decode.h>

#include <cstdlib>

#include "base/ImageLimits.h"
#include "renderer/Image.h"
#include "renderer/PixelFormat.h"

namespace kite {

using PF = backend::PixelFormat;

bool Image::initWithWebpData(const unsigned char* data, ssize_t dataLen)
{
    if (data == nullptr || dataLen <= 0) {
        return false;
    }
    WebPDecoderConfig config;
    if (WebPInitDecoderConfig(&config) == 0) {
        return false;
    }
    const size_t size = static_cast<size_t>(dataLen);
    // This parses just the headers, so the dimensions can be checked before any pixel memory is
    // allocated.
    if (WebPGetFeatures(data, size, &config.input) != VP8_STATUS_OK) {
        return false;
    }
    const WebPBitstreamFeatures& features = config.input;
    if (!isSaneImageSize(uint64_t(features.width), uint64_t(features.height), 4)) {
        return false;
    }

    _width = features.width;
    _height = features.height;
    const bool alpha = features.has_alpha != 0;
    const size_t bytesPerPixel = alpha ? 4 : 3;
    _pixelFormat = alpha ? PF::RGBA8888 : PF::RGB888;
    _hasPremultipliedAlpha = alpha;
    _dataLen = static_cast<ssize_t>(size_t(_width) * size_t(_height) * bytesPerPixel);
    _data = static_cast<unsigned char*>(std::malloc(size_t(_dataLen)));
    if (_data == nullptr) {
        return false;
    }

    // MODE_rgbA is libwebp's premultiplied RGBA and has to agree with _hasPremultipliedAlpha
    // above; opaque images use 3 bytes per pixel.
    config.output.colorspace = alpha ? MODE_rgbA : MODE_RGB;
    // With external memory libwebp writes into _data and never frees it. Rows have no padding, so
    // a 100-pixel row with alpha has a stride of 400.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = _data;
    config.output.u.RGBA.stride = static_cast<int>(bytesPerPixel * size_t(_width));
    config.output.u.RGBA.size = size_t(_dataLen);
    if (WebPDecode(data, size, &config) != VP8_STATUS_OK) {
        // A failed decode may have filled part of the buffer, so it is dropped.
        releaseData();
        return false;
    }
    // Frees what libwebp itself allocated for the output; _data stays with the image.
    WebPFreeDecBuffer(&config.output);
    return true;
}

} // namespace kite
