#pragma once

#include <cstdint>

namespace mtl {

// Pixel formats with the numbers the Metal API gives them.
enum class PixelFormat : uint32_t {
    Invalid = 0,
    A8Unorm = 1,
    R8Unorm = 10,
    RG8Unorm = 30,
    B5G6R5Unorm = 40,
    ABGR4Unorm = 42,
    BGR5A1Unorm = 43,
    RGBA8Unorm = 70,
    BGRA8Unorm = 80,
    BC1_RGBA = 130,
    BC2_RGBA = 132,
    BC3_RGBA = 134,
    Depth32Float = 252,
    Stencil8 = 253,
    Depth24Unorm_Stencil8 = 255,
    Depth32Float_Stencil8 = 260,
};

// Bytes per pixel of an uncompressed format; 0 for Invalid and the
// compressed ones.
unsigned bytesPerPixel(PixelFormat format);
// Bytes of one 4 x 4 block of a compressed format; 0 for the others.
unsigned bytesPerBlock(PixelFormat format);

} // namespace mtl
