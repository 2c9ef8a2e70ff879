#pragma once

#include "base/Types.h"
#include "base/Vec3.h"

namespace kite {

// Texture coordinates of one vertex.
struct Tex2F {
    float u = 0.0f;
    float v = 0.0f;
};

// One vertex of the textured triangles that sprites, atlases and labels
// hand the renderer: 24 bytes, position, colour, texture coordinates.
struct V3F_C4B_T2F {
    Vec3 vertices;
    Color4B colors;
    Tex2F texCoords;
};
static_assert(sizeof(V3F_C4B_T2F) == 24, "the batch arrays and the GPU layout rely on 24-byte vertices");

// The four corners of a textured quad, in this order.
struct V3F_C4B_T2F_Quad {
    V3F_C4B_T2F tl;
    V3F_C4B_T2F bl;
    V3F_C4B_T2F tr;
    V3F_C4B_T2F br;
};

} // namespace kite
