#pragma once

#include "renderer/backend/Types.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace kite::backend {

// How the vertices of one draw lie in its vertex buffer.
class VertexLayout {
public:
    struct Attribute {
        std::string name;
        VertexFormat format = VertexFormat::FLOAT4;
        uint32_t offset = 0; // bytes from the start of the vertex
        uint32_t index = 0;  // the shader's attribute location
        bool needToBeNormalized = false;
    };

    // Creates or replaces the attribute of that name.
    void setAttribute(const std::string& name, uint32_t index, VertexFormat format, uint32_t offset,
                      bool needToBeNormalized);
    void setLayout(uint32_t stride, VertexStepMode stepMode = VertexStepMode::VERTEX);

    const std::unordered_map<std::string, Attribute>& getAttributes() const { return _attributes; }
    uint32_t getStride() const { return _stride; }
    VertexStepMode getVertexStepMode() const { return _stepMode; }

private:
    std::unordered_map<std::string, Attribute> _attributes;
    uint32_t _stride = 0;
    VertexStepMode _stepMode = VertexStepMode::VERTEX;
};

} // namespace kite::backend
