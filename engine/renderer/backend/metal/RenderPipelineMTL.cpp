/*
 * Builds a Metal render pipeline state from the backend's descriptor. describe() fills the Metal
 * descriptor from the program's shader functions, the vertex layouts, the blend state and the
 * attachment formats; the constructor then asks the device for the state. It also keeps the
 * uniform block of each shader stage and the blend values, which are filled in even when no state
 * results. Programs and blend states are cast to their Metal classes without a check, so the
 * descriptor must hold objects of this backend.
 */
#include "renderer/backend/metal/RenderPipelineMTL.h"

#include "renderer/backend/ProgramState.h"
#include "renderer/backend/metal/MetalConversions.h"
#include "renderer/backend/metal/ProgramMTL.h"
#include "renderer/backend/metal/TextureToolsMTL.h"

#include "appkit/SystemLog.h"
#include "metal/Device.h"
#include "metal/RenderPipeline.h"

#include <string>

namespace kite::backend {

namespace {

void describeVertexLayouts(const RenderPipelineDescriptor& descriptor, ::mtl::VertexDescriptor& vertex)
{
    if (!descriptor.vertexLayouts) {
        return;
    }
    uint32_t layoutIndex = 0;
    for (const VertexLayout& layout : *descriptor.vertexLayouts) {
        // A layout without a stride is skipped and uses up no slot: with strides 0, 24 and 16, the
        // second layout lands in slot 0 and the third in slot 1.
        if (layout.getStride() == 0) {
            continue;
        }
        if (layoutIndex >= ::mtl::VertexDescriptor::kMaximumAttributes) {
            break;
        }
        vertex.layouts[layoutIndex].stride = layout.getStride();
        // Any step mode other than VERTEX advances once per instance.
        vertex.layouts[layoutIndex].stepFunction = layout.getVertexStepMode() == VertexStepMode::VERTEX
                                                       ? ::mtl::VertexStepFunction::PerVertex
                                                       : ::mtl::VertexStepFunction::PerInstance;
        for (const auto& [name, attribute] : layout.getAttributes()) {
            // An attribute out of range is left out on its own; the others of the layout are still
            // written.
            if (attribute.index >= ::mtl::VertexDescriptor::kMaximumAttributes) {
                continue;
            }
            // Every layout of this system reads buffer 0.
            vertex.attributes[attribute.index] = {toMTLVertexFormat(attribute.format, attribute.needToBeNormalized),
                                                  attribute.offset, 0};
        }
        ++layoutIndex;
    }
}

} // namespace

void RenderPipelineMTL::describe(const RenderPipelineDescriptor& descriptor, ::mtl::RenderPipelineDescriptor& metal,
                                 BlendValuesMTL& blend)
{
    // Reset first, so that without a blend state the attachment below gets the defaults and not
    // whatever the caller's object held before.
    blend = BlendValuesMTL{};
    if (descriptor.programState) {
        if (auto* program = static_cast<ProgramMTL*>(descriptor.programState->getProgram())) {
            // A missing module gives a null function here, and it is left to the device to accept
            // or refuse the descriptor.
            metal.vertexFunction = program->getVertexShader() ? program->getVertexShader()->getMTLFunction() : nullptr;
            metal.fragmentFunction =
                program->getFragmentShader() ? program->getFragmentShader()->getMTLFunction() : nullptr;
        }
    }
    describeVertexLayouts(descriptor, metal.vertexDescriptor);
    if (descriptor.blendState) {
        blend = static_cast<BlendStateMTL*>(descriptor.blendState)->getBlendValues();
    }
    // With format NONE the colour attachment keeps its defaults, though blend still carries the
    // values out to the caller.
    if (descriptor.colorAttachmentFormat != PixelFormat::NONE) {
        ::mtl::RenderPipelineColorAttachmentDescriptor& colour = metal.colorAttachments[0];
        colour.pixelFormat = TextureToolsMTL::toMTLPixelFormat(descriptor.colorAttachmentFormat);
        colour.blendingEnabled = blend.blendEnabled;
        colour.writeMask = blend.writeMask;
        colour.rgbBlendOperation = blend.rgbBlendOperation;
        colour.alphaBlendOperation = blend.alphaBlendOperation;
        colour.sourceRGBBlendFactor = blend.sourceRGBBlendFactor;
        colour.destinationRGBBlendFactor = blend.destinationRGBBlendFactor;
        colour.sourceAlphaBlendFactor = blend.sourceAlphaBlendFactor;
        colour.destinationAlphaBlendFactor = blend.destinationAlphaBlendFactor;
    }
    metal.depthAttachmentPixelFormat = TextureToolsMTL::toMTLPixelFormat(descriptor.depthAttachmentFormat);
    metal.stencilAttachmentPixelFormat = TextureToolsMTL::toMTLPixelFormat(descriptor.stencilAttachmentFormat);
}

RenderPipelineMTL::RenderPipelineMTL(::mtl::Device* device, const RenderPipelineDescriptor& descriptor)
{
    if (descriptor.programState) {
        if (auto* program = static_cast<ProgramMTL*>(descriptor.programState->getProgram())) {
            if (program->getVertexShader()) {
                _vertexUniformBlock = program->getVertexShader()->getUniformBlock();
            }
            if (program->getFragmentShader()) {
                _fragmentUniformBlock = program->getFragmentShader()->getUniformBlock();
            }
        }
    }
    ::mtl::RenderPipelineDescriptor metal;
    describe(descriptor, metal, _blendValues);
    if (!device) {
        return;
    }
    std::string error;
    _mtlRenderPipelineState = device->newRenderPipelineStateWithDescriptor(metal, error);
    // A failure is logged and not thrown: the object lives on, and a caller can tell only by its
    // null state.
    if (!_mtlRenderPipelineState) {
        appkit::systemLog("Can not create renderpipeline state: %s", error.c_str());
    }
}

RenderPipelineMTL::~RenderPipelineMTL()
{
    if (_mtlRenderPipelineState) {
        _mtlRenderPipelineState->release();
    }
}

} // namespace kite::backend
