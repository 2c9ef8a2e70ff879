#pragma once

// The largest picture an image file may decode to. Headers that claim more
// are refused before anything is allocated for them.

#include <cstdint>

namespace kite {

constexpr uint64_t kMaxImageSide = 16384;
constexpr uint64_t kMaxDecodedImageBytes = uint64_t(256) << 20;

inline bool isSaneImageSize(uint64_t width, uint64_t height, uint64_t bytesPerPixel)
{
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height * bytesPerPixel <= kMaxDecodedImageBytes;
}

} // namespace kite
