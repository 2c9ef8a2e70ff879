#pragma once

// The one place where Metal's enumeration numbers meet OpenGL's, one table
// per enumeration. A value outside a table maps to that table's first row.

#include "metal/Enums.h"

#include "metal/GL.h"

namespace mtl {

GLenum glCompareFunction(CompareFunction function);
GLenum glStencilOperation(StencilOperation operation);
GLenum glBlendFactor(BlendFactor factor);
GLenum glBlendOperation(BlendOperation operation);
GLenum glPrimitiveType(PrimitiveType type);
GLenum glIndexType(IndexType type);
GLenum glAddressMode(SamplerAddressMode mode);
// The minifying filter with the mip filter folded in.
GLenum glMinFilter(SamplerMinMagFilter filter, SamplerMipFilter mip);
GLenum glMagFilter(SamplerMinMagFilter filter);

// How a vertex attribute is fetched. ES shaders declare every attribute
// as floats, so integer formats convert to floats as Metal converts them.
struct GLVertexFormat {
    GLint components = 0;
    GLenum type = 0;
    GLboolean normalized = GL_FALSE;
};
GLVertexFormat glVertexFormat(VertexFormat format);

} // namespace mtl
