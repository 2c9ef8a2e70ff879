/*
 * Matches the fields of a vertex record to the attributes a shader program really uses, and writes
 * them with the stride into a vertex layout.
 */
#include "2d/VertexAttributes.h"

#include "renderer/Vertex.h"
#include "renderer/backend/Program.h"
#include "renderer/backend/ProgramState.h"
#include "renderer/backend/VertexLayout.h"

namespace kite {

void setVertexAttributes(backend::VertexLayout& layout, const backend::ProgramState* state,
                         std::initializer_list<VertexAttribute> attributes, uint32_t stride)
{
    if (state && state->getProgram()) {
        const backend::AttributeBindInfoMap active = state->getProgram()->getActiveAttributes();
        for (const VertexAttribute& attribute : attributes) {
            auto found = active.find(attribute.name);
            if (found != active.end()) {
                layout.setAttribute(attribute.name, static_cast<uint32_t>(found->second.location), attribute.format,
                                    attribute.offset, attribute.normalized);
            }
        }
    }
    // Set even without a program, in which case the layout gets a stride but no attributes from
    // here.
    layout.setLayout(stride, backend::VertexStepMode::VERTEX);
}

void setQuadVertexAttributes(backend::VertexLayout& layout, const backend::ProgramState* state)
{
    // Position fills bytes 0 to 11, colour 12 to 15 and texture coordinates 16 to 23. The colour
    // is normalized, so a byte of 255 reaches the shader as 1.0.
    setVertexAttributes(layout, state,
                        {{"a_position", backend::VertexFormat::FLOAT3, 0, false},
                         {"a_texCoord", backend::VertexFormat::FLOAT2, 16, false},
                         {"a_color", backend::VertexFormat::UBYTE4, 12, true}},
                        sizeof(V3F_C4B_T2F));
}

} // namespace kite
