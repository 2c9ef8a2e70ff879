#pragma once

#include "renderer/BlendFunc.h"
#include "renderer/backend/BlendState.h"
#include "renderer/backend/VertexLayout.h"

#include <cstdint>

namespace kite {

class Mat4;

namespace backend {
class ProgramState;
}

// How a command is drawn: its uniforms and textures (the program state,
// kept alive by the command's owner), its blending and its vertex layout.
struct PipelineDescriptor {
    backend::ProgramState* programState = nullptr;
    backend::BlendDescriptor blendDescriptor;
    backend::VertexLayout vertexLayout;
};

// The unit in which drawing nodes hand work to the renderer. A node fills
// its commands while it is visited and keeps them, unchanged, until the
// frame's render has drawn them; the renderer never owns a command.
class RenderCommand {
public:
    enum class Type : uint32_t {
        UNKNOWN_COMMAND = 0,
        CUSTOM_COMMAND = 2,
        GROUP_COMMAND = 3,
        TRIANGLES_COMMAND = 5,
        CALLBACK_COMMAND = 6,
        CAPTURE_SCREEN_COMMAND = 7,
    };

    // The node flag of drawables that take part in the depth-sorted 3D lists.
    static constexpr uint32_t FLAGS_RENDER_AS_3D = 8;

    virtual ~RenderCommand() = default;
    RenderCommand(const RenderCommand&) = delete;
    RenderCommand& operator=(const RenderCommand&) = delete;

    // Sets the global order; with the 3D flag, takes the depth of the
    // transform in the visiting camera's view (kept when no camera visits).
    void init(float globalOrder, const Mat4& modelViewTransform, uint32_t flags);

    // Prints the global order (the sort key) on standard output.
    void printOrder() const;

    Type getType() const { return _type; }
    float getGlobalOrder() const { return _globalOrder; }
    bool isTransparent() const { return _isTransparent; }
    void setTransparent(bool transparent) { _isTransparent = transparent; }
    bool isSkipBatching() const { return _skipBatching; }
    void setSkipBatching(bool skip) { _skipBatching = skip; }
    bool is3D() const { return _is3D; }
    void set3D(bool is3D) { _is3D = is3D; }
    float getDepth() const { return _depth; }
    PipelineDescriptor& getPipelineDescriptor() { return _pipelineDescriptor; }
    const PipelineDescriptor& getPipelineDescriptor() const { return _pipelineDescriptor; }

protected:
    explicit RenderCommand(Type type) : _type(type) {}

    // Turns blending on with the function's factors for colour and alpha.
    void setBlending(const BlendFunc& blendFunc);

    Type _type;
    float _globalOrder = 0.0f;
    bool _isTransparent = true;
    bool _skipBatching = false;
    bool _is3D = false;
    float _depth = 0.0f;
    PipelineDescriptor _pipelineDescriptor;
};

} // namespace kite
