#pragma once

#include <cstdint>
#include <map>

namespace kite {

namespace backend {

// The layout of the pixels of an image, texture or render target. The values
// are stored raw in descriptors, images and cache keys, so they never change.
// 16-bit words are in the machine's byte order; bit 15 is the top bit.
enum class PixelFormat : int32_t {
    NONE = -1, // no format yet
    AUTO = 0,  // the source's own format; as a target, no conversion
    BGRA8888 = 1,
    RGBA8888 = 2,
    RGB888 = 3,
    RGB565 = 4, // R bits 11-15, G 5-10, B 0-4
    A8 = 5,
    I8 = 6,
    AI88 = 7,     // bytes intensity, alpha
    RGBA4444 = 8, // R bits 12-15, G 8-11, B 4-7, A 0-3
    RGB5A1 = 9,   // R bits 11-15, G 6-10, B 1-5, A bit 0
    PVRTC4 = 10,
    PVRTC4A = 11,
    PVRTC2 = 12,
    PVRTC2A = 13,
    ETC = 14,
    S3TC_DXT1 = 15,
    S3TC_DXT3 = 16,
    S3TC_DXT5 = 17,
    ATC_RGB = 18,
    ATC_EXPLICIT_ALPHA = 19,
    ATC_INTERPOLATED_ALPHA = 20,
    MTL_RGB565 = 21, // as RGB565
    MTL_BGR5A1 = 22, // A bit 15, R bits 10-14, G 5-9, B 0-4
    MTL_ABGR4 = 23,  // as RGBA4444
    DEPTH24_STENCIL8 = 24,
};

// Bits per texel of formats 1 to 24; 0 for AUTO, NONE and unknown values.
uint8_t bitsPerPixel(PixelFormat format);

} // namespace backend

struct PixelFormatInfo {
    int32_t bitsPerPixel = 0;
    bool compressed = false;
    bool alpha = false;
};

// The formats a texture can be made from, with their size and kind. Built
// on first use and never changed, so any thread may read it.
const std::map<backend::PixelFormat, PixelFormatInfo>& pixelFormatInfoMap();

} // namespace kite
