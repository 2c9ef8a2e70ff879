#pragma once

#include "renderer/backend/RenderPipeline.h"
#include "renderer/backend/metal/BlendStateMTL.h"
#include "renderer/backend/metal/ShaderModuleMTL.h"

namespace mtl {
class Device;
class RenderPipelineState;
struct RenderPipelineDescriptor;
} // namespace mtl

namespace kite::backend {

// A program's two functions, a vertex layout, blending and attachment
// formats as one Metal pipeline state (null, logged, when Metal refuses
// them). It shares its modules' uniform blocks.
class RenderPipelineMTL : public RenderPipeline {
public:
    RenderPipelineMTL(::mtl::Device* device, const RenderPipelineDescriptor& descriptor);
    ~RenderPipelineMTL() override;

    ::mtl::RenderPipelineState* getMTLRenderPipelineState() const { return _mtlRenderPipelineState; }
    const UniformBlock& getVertexUniformBlock() const { return _vertexUniformBlock; }
    const UniformBlock& getFragmentUniformBlock() const { return _fragmentUniformBlock; }
    const BlendValuesMTL& getBlendValues() const { return _blendValues; }

    // The Metal descriptor the pipeline state is made from.
    static void describe(const RenderPipelineDescriptor& descriptor, ::mtl::RenderPipelineDescriptor& metal,
                         BlendValuesMTL& blend);

private:
    ::mtl::RenderPipelineState* _mtlRenderPipelineState = nullptr;
    UniformBlock _vertexUniformBlock;
    UniformBlock _fragmentUniformBlock;
    BlendValuesMTL _blendValues;
};

} // namespace kite::backend
