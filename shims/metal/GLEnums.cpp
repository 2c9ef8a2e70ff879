/*
 * Translates Metal's state enumerations into the matching OpenGL constants. Most functions hold
 * two constant tables, keys and values, and pass them to lookUp(), which pairs them by position;
 * the two filter functions use plain conditions. Nothing here calls OpenGL or keeps state, so no
 * context is needed. A new enumerator needs its key and value at the same index in both tables,
 * and the first row doubles as the fallback, so moving it changes what unlisted values give.
 */
#include "metal/GLEnums.h"

#include <cstddef>

namespace mtl {

namespace {

// Walks keys in order and returns the value at the index of the first match. Both arrays share N,
// so tables of different lengths do not compile, though a wrong order does. With
// glCompareFunction's tables, LessEqual is found at index 3 and gives values[3], GL_LEQUAL.
template <typename Enum, typename Value, size_t N>
Value lookUp(const Enum (&keys)[N], const Value (&values)[N], Enum key)
{
    for (size_t i = 0; i < N; ++i) {
        if (keys[i] == key) {
            return values[i];
        }
    }
    return values[0];
}

} // namespace

// An unlisted function becomes GL_NEVER, with which no fragment passes the test.
GLenum glCompareFunction(CompareFunction function)
{
    using F = CompareFunction;
    static constexpr F keys[] = {F::Never,   F::Less,     F::Equal,        F::LessEqual,
                                 F::Greater, F::NotEqual, F::GreaterEqual, F::Always};
    static constexpr GLenum values[] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                        GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return lookUp(keys, values, function);
}

// The clamping operations map to plain GL_INCR and GL_DECR, which stop at the ends of the stencil
// range: with 8 bits, 255 stays 255, where GL_INCR_WRAP goes to 0.
GLenum glStencilOperation(StencilOperation operation)
{
    using O = StencilOperation;
    static constexpr O keys[] = {O::Keep,           O::Zero,   O::Replace,       O::IncrementClamp,
                                 O::DecrementClamp, O::Invert, O::IncrementWrap, O::DecrementWrap};
    static constexpr GLenum values[] = {GL_KEEP, GL_ZERO,   GL_REPLACE,   GL_INCR,
                                        GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return lookUp(keys, values, operation);
}

// The BlendColor and BlendAlpha factors read the constant set with glBlendColor, so that has to
// hold the wanted colour when they are used.
GLenum glBlendFactor(BlendFactor factor)
{
    using B = BlendFactor;
    static constexpr B keys[] = {B::Zero,
                                 B::One,
                                 B::SourceColor,
                                 B::OneMinusSourceColor,
                                 B::SourceAlpha,
                                 B::OneMinusSourceAlpha,
                                 B::DestinationColor,
                                 B::OneMinusDestinationColor,
                                 B::DestinationAlpha,
                                 B::OneMinusDestinationAlpha,
                                 B::SourceAlphaSaturated,
                                 B::BlendColor,
                                 B::OneMinusBlendColor,
                                 B::BlendAlpha,
                                 B::OneMinusBlendAlpha};
    static constexpr GLenum values[] = {GL_ZERO,
                                        GL_ONE,
                                        GL_SRC_COLOR,
                                        GL_ONE_MINUS_SRC_COLOR,
                                        GL_SRC_ALPHA,
                                        GL_ONE_MINUS_SRC_ALPHA,
                                        GL_DST_COLOR,
                                        GL_ONE_MINUS_DST_COLOR,
                                        GL_DST_ALPHA,
                                        GL_ONE_MINUS_DST_ALPHA,
                                        GL_SRC_ALPHA_SATURATE,
                                        GL_CONSTANT_COLOR,
                                        GL_ONE_MINUS_CONSTANT_COLOR,
                                        GL_CONSTANT_ALPHA,
                                        GL_ONE_MINUS_CONSTANT_ALPHA};
    return lookUp(keys, values, factor);
}

GLenum glBlendOperation(BlendOperation operation)
{
    using O = BlendOperation;
    static constexpr O keys[] = {O::Add, O::Subtract, O::ReverseSubtract, O::Min, O::Max};
    static constexpr GLenum values[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
    return lookUp(keys, values, operation);
}

GLenum glPrimitiveType(PrimitiveType type)
{
    using P = PrimitiveType;
    static constexpr P keys[] = {P::Triangle, P::Point, P::Line, P::LineStrip, P::TriangleStrip};
    static constexpr GLenum values[] = {GL_TRIANGLES, GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_TRIANGLE_STRIP};
    return lookUp(keys, values, type);
}

// The result also fixes the index size, 2 bytes for UInt16 and 4 for UInt32; an unlisted type is
// read as 2-byte indices.
GLenum glIndexType(IndexType type)
{
    static constexpr IndexType keys[] = {IndexType::UInt16, IndexType::UInt32};
    static constexpr GLenum values[] = {GL_UNSIGNED_SHORT, GL_UNSIGNED_INT};
    return lookUp(keys, values, type);
}

GLenum glAddressMode(SamplerAddressMode mode)
{
    using M = SamplerAddressMode;
    // ClampToZero relies on the border colour, which OpenGL starts as transparent black; a sampler
    // given another border colour would return that instead of zero.
    static constexpr M keys[] = {M::ClampToEdge, M::MirrorClampToEdge, M::Repeat, M::MirrorRepeat, M::ClampToZero};
    static constexpr GLenum values[] = {GL_CLAMP_TO_EDGE, GL_MIRROR_CLAMP_TO_EDGE, GL_REPEAT, GL_MIRRORED_REPEAT,
                                        GL_CLAMP_TO_BORDER};
    return lookUp(keys, values, mode);
}

// OpenGL has one minifying setting for both choices: Linear within a level and Nearest between
// levels give GL_LINEAR_MIPMAP_NEAREST.
GLenum glMinFilter(SamplerMinMagFilter filter, SamplerMipFilter mip)
{
    const bool linear = filter == SamplerMinMagFilter::Linear;
    switch (mip) {
    case SamplerMipFilter::Nearest:
        return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    case SamplerMipFilter::Linear:
        return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    // Any other mip filter means no mipmapping, so only the base level is sampled.
    default:
        return linear ? GL_LINEAR : GL_NEAREST;
    }
}

GLenum glMagFilter(SamplerMinMagFilter filter)
{
    return filter == SamplerMinMagFilter::Linear ? GL_LINEAR : GL_NEAREST;
}

GLVertexFormat glVertexFormat(VertexFormat format)
{
    using V = VertexFormat;
    // UChar4 and UChar4Normalized differ only in the last field: a byte of 255 reaches the shader
    // as 255.0 or as 1.0.
    static constexpr V keys[] = {V::Float4, V::Float3, V::Float2,  V::Float,   V::Int4,   V::Int3,
                                 V::Int2,   V::Int,    V::UShort4, V::UShort2, V::UChar4, V::UChar4Normalized};
    static constexpr GLVertexFormat values[] = {
        {4, GL_FLOAT, GL_FALSE},
        {3, GL_FLOAT, GL_FALSE},
        {2, GL_FLOAT, GL_FALSE},
        {1, GL_FLOAT, GL_FALSE},
        {4, GL_INT, GL_FALSE},
        {3, GL_INT, GL_FALSE},
        {2, GL_INT, GL_FALSE},
        {1, GL_INT, GL_FALSE},
        {4, GL_UNSIGNED_SHORT, GL_FALSE},
        {2, GL_UNSIGNED_SHORT, GL_FALSE},
        {4, GL_UNSIGNED_BYTE, GL_FALSE},
        {4, GL_UNSIGNED_BYTE, GL_TRUE},
    };
    return lookUp(keys, values, format);
}

} // namespace mtl
