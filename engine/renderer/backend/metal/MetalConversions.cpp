/*
 * Maps backend enumerations to Metal's, mostly through tables indexed by the backend value. The
 * rows must therefore follow the order of the backend enumeration: inserting or moving an
 * enumerator without its row would silently shift the later results. rowFor() does the bounds
 * check for these tables, while the write mask is translated bit by bit, and winding and index
 * type are two-way choices.
 */
#include "renderer/backend/metal/MetalConversions.h"

#include <cstddef>

namespace kite::backend {

namespace {

// The row for a backend value used as an index, else the fallback.
template <typename Row, size_t N, typename Enum>
Row rowFor(const Row (&rows)[N], Enum value, Row fallback)
{
    // The unsigned cast makes a negative value huge, so the single upper-bound test catches both
    // ends. With the three cull mode rows, 1 gives Back, while 3 or -1 gives the fallback.
    const auto index = static_cast<size_t>(value);
    return index < N ? rows[index] : fallback;
}

} // namespace

::mtl::CompareFunction toMTLCompareFunction(CompareFunction function)
{
    using M = ::mtl::CompareFunction;
    static constexpr M rows[] = {M::Never,        M::Less,  M::LessEqual, M::Greater,
                                 M::GreaterEqual, M::Equal, M::NotEqual,  M::Always};
    return rowFor(rows, function, M::Never);
}

::mtl::StencilOperation toMTLStencilOperation(StencilOperation operation)
{
    using M = ::mtl::StencilOperation;
    static constexpr M rows[] = {M::Keep, M::Zero, M::Replace, M::Invert, M::IncrementWrap, M::DecrementWrap};
    return rowFor(rows, operation, M::Keep);
}

::mtl::BlendFactor toMTLBlendFactor(BlendFactor factor)
{
    using M = ::mtl::BlendFactor;
    // Rows 10 and 12 hold Zero to keep the positions: without them SourceAlphaSaturated would move
    // from 11 to 10 and BlendColor from 13 to 11.
    static constexpr M rows[] = {M::Zero,
                                 M::One,
                                 M::SourceColor,
                                 M::OneMinusSourceColor,
                                 M::SourceAlpha,
                                 M::OneMinusSourceAlpha,
                                 M::DestinationColor,
                                 M::OneMinusDestinationColor,
                                 M::DestinationAlpha,
                                 M::OneMinusDestinationAlpha,
                                 M::Zero,
                                 M::SourceAlphaSaturated,
                                 M::Zero,
                                 M::BlendColor};
    return rowFor(rows, factor, M::Zero);
}

::mtl::BlendOperation toMTLBlendOperation(BlendOperation operation)
{
    using M = ::mtl::BlendOperation;
    static constexpr M rows[] = {M::Add, M::Subtract, M::ReverseSubtract};
    return rowFor(rows, operation, M::Add);
}

uint32_t toMTLColorWriteMask(uint32_t writeMask)
{
    struct Channel {
        uint32_t backend;
        uint32_t metal;
    };
    // The two sides number the channels in opposite orders, so the mask can not be passed straight
    // through: backend 3, red and green, becomes 8 | 4 = 12. Bits above the low four are dropped,
    // and a mask of 0 stays 0.
    static constexpr Channel channels[] = {
        {1, ::mtl::ColorWriteMaskRed},
        {2, ::mtl::ColorWriteMaskGreen},
        {4, ::mtl::ColorWriteMaskBlue},
        {8, ::mtl::ColorWriteMaskAlpha},
    };
    uint32_t metal = 0;
    for (const Channel& channel : channels) {
        if ((writeMask & channel.backend) != 0) {
            metal |= channel.metal;
        }
    }
    return metal;
}

::mtl::VertexFormat toMTLVertexFormat(VertexFormat format, bool normalized)
{
    using M = ::mtl::VertexFormat;
    // Handled ahead of the table because its result depends on the normalised flag; for the other
    // formats the flag is ignored.
    if (format == VertexFormat::UBYTE4) {
        return normalized ? M::UChar4Normalized : M::UChar4;
    }
    static constexpr M rows[] = {M::Float4, M::Float3, M::Float2, M::Float,   M::Int4,
                                 M::Int3,   M::Int2,   M::Int,    M::UShort4, M::UShort2};
    return rowFor(rows, format, M::Float4);
}

::mtl::PrimitiveType toMTLPrimitiveType(PrimitiveType type)
{
    using M = ::mtl::PrimitiveType;
    static constexpr M rows[] = {M::Point, M::Line, M::LineStrip, M::Triangle, M::TriangleStrip};
    return rowFor(rows, type, M::Triangle);
}

::mtl::CullMode toMTLCullMode(CullMode mode)
{
    using M = ::mtl::CullMode;
    static constexpr M rows[] = {M::None, M::Back, M::Front};
    return rowFor(rows, mode, M::None);
}

::mtl::Winding toMTLWinding(Winding winding)
{
    return winding == Winding::CLOCKWISE ? ::mtl::Winding::Clockwise : ::mtl::Winding::CounterClockwise;
}

::mtl::IndexType toMTLIndexType(IndexFormat format)
{
    // The size must match the buffer's contents: reading 16-bit indices as 32-bit would join two
    // of them into one.
    return format == IndexFormat::UINT16 ? ::mtl::IndexType::UInt16 : ::mtl::IndexType::UInt32;
}

} // namespace kite::backend
