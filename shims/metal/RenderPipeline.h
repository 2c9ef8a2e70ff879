#pragma once

#include "metal/Enums.h"
#include "metal/Object.h"
#include "metal/PixelFormat.h"

#include <cstdint>
#include <string>

namespace mtl {

class Device;
class Function;

struct VertexAttributeDescriptor {
    VertexFormat format = VertexFormat::Invalid;
    uint32_t offset = 0;
    uint32_t bufferIndex = 0;
};

struct VertexBufferLayoutDescriptor {
    uint32_t stride = 0;
    VertexStepFunction stepFunction = VertexStepFunction::PerVertex;
};

struct VertexDescriptor {
    static constexpr int kMaximumAttributes = 31;
    VertexAttributeDescriptor attributes[kMaximumAttributes];
    VertexBufferLayoutDescriptor layouts[kMaximumAttributes];
};

struct RenderPipelineColorAttachmentDescriptor {
    PixelFormat pixelFormat = PixelFormat::Invalid;
    bool blendingEnabled = false;
    uint32_t writeMask = ColorWriteMaskAll;
    BlendOperation rgbBlendOperation = BlendOperation::Add;
    BlendOperation alphaBlendOperation = BlendOperation::Add;
    BlendFactor sourceRGBBlendFactor = BlendFactor::One;
    BlendFactor destinationRGBBlendFactor = BlendFactor::Zero;
    BlendFactor sourceAlphaBlendFactor = BlendFactor::One;
    BlendFactor destinationAlphaBlendFactor = BlendFactor::Zero;
};

// Functions are borrowed: the state made from the descriptor retains them.
struct RenderPipelineDescriptor {
    Function* vertexFunction = nullptr;
    Function* fragmentFunction = nullptr;
    VertexDescriptor vertexDescriptor;
    RenderPipelineColorAttachmentDescriptor colorAttachments[1];
    PixelFormat depthAttachmentPixelFormat = PixelFormat::Invalid;
    PixelFormat stencilAttachmentPixelFormat = PixelFormat::Invalid;
};

// A linked OpenGL program with its vertex array layout and blending.
class RenderPipelineState : public Object {
public:
    // Null with the reason in error when a function is missing or the
    // program does not link.
    static RenderPipelineState* make(Device* device, const RenderPipelineDescriptor& descriptor, std::string& error);

    const RenderPipelineDescriptor& descriptor() const { return _descriptor; }
    unsigned glProgram() const { return _program; }
    unsigned glVertexArray() const { return _vertexArray; }
    // Location of the uniform the vertex stage maps depth with.
    int depthRangeLocation() const { return _depthRangeLocation; }

private:
    RenderPipelineState(const RenderPipelineDescriptor& descriptor, unsigned program, unsigned vertexArray);
    ~RenderPipelineState() override;

    RenderPipelineDescriptor _descriptor;
    unsigned _program;
    unsigned _vertexArray;
    int _depthRangeLocation;
};

} // namespace mtl
