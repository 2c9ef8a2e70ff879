#pragma once

#include "base/Ref.h"
#include "renderer/backend/VertexLayout.h"

#include <memory>
#include <vector>

namespace kite::backend {

class BlendState;
class ProgramState;

// What a render pipeline is made from. The program state and blend state
// are borrowed. A colour format of NONE configures no colour attachment;
// AUTO is the window drawable's format.
struct RenderPipelineDescriptor {
    ProgramState* programState = nullptr;
    BlendState* blendState = nullptr;
    std::shared_ptr<std::vector<VertexLayout>> vertexLayouts;
    PixelFormat colorAttachmentFormat = PixelFormat::AUTO;
    PixelFormat depthAttachmentFormat = PixelFormat::NONE;
    PixelFormat stencilAttachmentFormat = PixelFormat::NONE;
};

// A compiled pipeline, made by the device; its content is the
// implementation's.
class RenderPipeline : public Ref {
protected:
    RenderPipeline() = default;
    ~RenderPipeline() override = default;
};

} // namespace kite::backend
