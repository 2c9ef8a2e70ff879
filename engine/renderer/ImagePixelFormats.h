#pragma once

// The pixel formats images are decoded to, with the bits per pixel,
// compression and alpha that the texture code uploads them by.

#include <cstdint>

#include "renderer/backend/Types.h"

namespace kite::imageformat {

using backend::PixelFormat;

constexpr PixelFormat NONE = PixelFormat::NONE;
constexpr PixelFormat BGRA8888 = static_cast<PixelFormat>(1);
constexpr PixelFormat RGBA8888 = PixelFormat::RGBA8888;
constexpr PixelFormat RGB888 = static_cast<PixelFormat>(3);
constexpr PixelFormat RGB565 = static_cast<PixelFormat>(4);
constexpr PixelFormat A8 = static_cast<PixelFormat>(5);
constexpr PixelFormat I8 = static_cast<PixelFormat>(6);
constexpr PixelFormat AI88 = static_cast<PixelFormat>(7);
constexpr PixelFormat RGBA4444 = PixelFormat::RGBA4444;
constexpr PixelFormat RGB5A1 = PixelFormat::RGB5A1;
constexpr PixelFormat PVRTC4 = static_cast<PixelFormat>(10);
constexpr PixelFormat PVRTC4A = static_cast<PixelFormat>(11);
constexpr PixelFormat PVRTC2 = static_cast<PixelFormat>(12);
constexpr PixelFormat PVRTC2A = static_cast<PixelFormat>(13);
constexpr PixelFormat ETC = static_cast<PixelFormat>(14);
constexpr PixelFormat S3TC_DXT1 = static_cast<PixelFormat>(15);
constexpr PixelFormat S3TC_DXT3 = static_cast<PixelFormat>(16);
constexpr PixelFormat S3TC_DXT5 = static_cast<PixelFormat>(17);
constexpr PixelFormat ATC_RGB = static_cast<PixelFormat>(18);
constexpr PixelFormat ATC_EXPLICIT_ALPHA = static_cast<PixelFormat>(19);
constexpr PixelFormat ATC_INTERPOLATED_ALPHA = static_cast<PixelFormat>(20);

struct PixelFormatInfo {
    int32_t bitsPerPixel;
    bool compressed;
    bool alpha;
};

// The entry of a format a texture can be made from; null for the others.
const PixelFormatInfo* findPixelFormatInfo(PixelFormat format);

}  // namespace kite::imageformat
