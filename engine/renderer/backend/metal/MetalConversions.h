#pragma once

// The backend's enumerations in Metal's numbers, one table each. Values
// outside a table take the table's fallback, as the comments say.

#include "renderer/backend/Types.h"

#include "metal/Enums.h"

#include <cstdint>

namespace kite::backend {

// Unknown: NEVER.
::mtl::CompareFunction toMTLCompareFunction(CompareFunction function);
// Unknown: KEEP.
::mtl::StencilOperation toMTLStencilOperation(StencilOperation operation);
// The reserved factors and unknown values: ZERO.
::mtl::BlendFactor toMTLBlendFactor(BlendFactor factor);
// Unknown: ADD.
::mtl::BlendOperation toMTLBlendOperation(BlendOperation operation);
// Channel by channel: RED 8, GREEN 4, BLUE 2, ALPHA 1.
uint32_t toMTLColorWriteMask(uint32_t writeMask);
// UBYTE4 is normalised only when asked; unknown: FLOAT4.
::mtl::VertexFormat toMTLVertexFormat(VertexFormat format, bool normalized);
// Unknown: TRIANGLE.
::mtl::PrimitiveType toMTLPrimitiveType(PrimitiveType type);
// Unknown: NONE.
::mtl::CullMode toMTLCullMode(CullMode mode);
// Any non-zero value: counter-clockwise.
::mtl::Winding toMTLWinding(Winding winding);
// Any non-zero value: 32-bit.
::mtl::IndexType toMTLIndexType(IndexFormat format);

} // namespace kite::backend
