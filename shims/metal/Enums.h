/*
 * Defines the constants that callers use to describe pipelines, samplers, textures and draws. The
 * values are fixed by Metal, so gaps in the numbering are deliberate and entries must not be
 * renumbered. Scoped enums hold single choices, while the unscoped ones are flags that combine
 * with bitwise or.
 */
#pragma once

// Metal's enumerations with Metal's numbers; GLEnums.h maps them to OpenGL.

#include <cstdint>

namespace mtl {

// The incoming value is on the left: Less passes when the new depth is smaller than the stored
// one.
enum class CompareFunction : uint32_t {
    Never = 0,
    Less = 1,
    Equal = 2,
    LessEqual = 3,
    Greater = 4,
    NotEqual = 5,
    GreaterEqual = 6,
    Always = 7,
};

// With 8 stencil bits, IncrementClamp keeps 255 at 255 while IncrementWrap takes it to 0.
enum class StencilOperation : uint32_t {
    Keep = 0,
    Zero = 1,
    Replace = 2,
    IncrementClamp = 3,
    DecrementClamp = 4,
    Invert = 5,
    IncrementWrap = 6,
    DecrementWrap = 7,
};

enum class BlendFactor : uint32_t {
    Zero = 0,
    One = 1,
    SourceColor = 2,
    OneMinusSourceColor = 3,
    SourceAlpha = 4,
    OneMinusSourceAlpha = 5,
    DestinationColor = 6,
    OneMinusDestinationColor = 7,
    DestinationAlpha = 8,
    OneMinusDestinationAlpha = 9,
    SourceAlphaSaturated = 10,
    BlendColor = 11,
    OneMinusBlendColor = 12,
    BlendAlpha = 13,
    OneMinusBlendAlpha = 14,
};

// Subtract is source minus destination and ReverseSubtract the opposite. Min and Max ignore the
// blend factors.
enum class BlendOperation : uint32_t { Add = 0, Subtract = 1, ReverseSubtract = 2, Min = 3, Max = 4 };

// Bits of MTLColorWriteMask.
enum ColorWriteMask : uint32_t {
    // Red is the highest bit and alpha the lowest, so colour without alpha is 8 + 4 + 2 = 14.
    ColorWriteMaskNone = 0,
    ColorWriteMaskAlpha = 1,
    ColorWriteMaskBlue = 2,
    ColorWriteMaskGreen = 4,
    ColorWriteMaskRed = 8,
    ColorWriteMaskAll = 15,
};

enum class VertexFormat : uint32_t {
    Invalid = 0,
    UChar4 = 3,
    UChar4Normalized = 9,
    UShort2 = 13,
    UShort4 = 15,
    Float = 28,
    Float2 = 29,
    Float3 = 30,
    Float4 = 31,
    Int = 32,
    Int2 = 33,
    Int3 = 34,
    Int4 = 35,
};

enum class VertexStepFunction : uint32_t { Constant = 0, PerVertex = 1, PerInstance = 2 };

enum class PrimitiveType : uint32_t { Point = 0, Line = 1, LineStrip = 2, Triangle = 3, TriangleStrip = 4 };
enum class IndexType : uint32_t { UInt16 = 0, UInt32 = 1 };
enum class CullMode : uint32_t { None = 0, Front = 1, Back = 2 };
enum class Winding : uint32_t { Clockwise = 0, CounterClockwise = 1 };

enum class SamplerAddressMode : uint32_t {
    ClampToEdge = 0,
    MirrorClampToEdge = 1,
    Repeat = 2,
    MirrorRepeat = 3,
    ClampToZero = 4,
};
enum class SamplerMinMagFilter : uint32_t { Nearest = 0, Linear = 1 };
enum class SamplerMipFilter : uint32_t { NotMipmapped = 0, Nearest = 1, Linear = 2 };

enum class TextureType : uint32_t { Type2D = 2, TypeCube = 5 };

// Bits of MTLTextureUsage.
enum TextureUsage : uint32_t {
    // A texture that is drawn into and then sampled needs 1 | 4 = 5.
    TextureUsageShaderRead = 1,
    TextureUsageShaderWrite = 2,
    TextureUsageRenderTarget = 4,
};

// MTLResourceOptions: the storage mode sits in bits 4 to 7.
enum ResourceOptions : uint32_t {
    // The mode is shifted left by 4: managed is 1 << 4 = 16 and private 2 << 4 = 32.
    ResourceStorageModeShared = 0,
    ResourceStorageModeManaged = 16,
    ResourceStorageModePrivate = 32,
};

} // namespace mtl
