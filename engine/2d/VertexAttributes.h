#pragma once

#include "renderer/backend/Types.h"

#include <cstdint>
#include <initializer_list>

namespace kite {

namespace backend {
class ProgramState;
class VertexLayout;
} // namespace backend

// One attribute a drawable's vertex record offers its program.
struct VertexAttribute {
    const char* name;
    backend::VertexFormat format;
    uint32_t offset;
    bool normalized;
};

// Lays the attributes the state's program has out in the layout, each at
// the location the program reports (those it lacks are left out), with one
// vertex of stride bytes per step.
void setVertexAttributes(backend::VertexLayout& layout, const backend::ProgramState* state,
                         std::initializer_list<VertexAttribute> attributes, uint32_t stride);

// The layout of the 24-byte textured, coloured vertex of quads
// (V3F_C4B_T2F): position, colour, texture coordinates.
void setQuadVertexAttributes(backend::VertexLayout& layout, const backend::ProgramState* state);

} // namespace kite
