// The fixed-function state the renderer applies before every draw, its
// render pipelines, render targets and clears.
#include "renderer/Renderer.h"

#include "renderer/CallbackCommand.h"
#include "renderer/RenderCommand.h"
#include "renderer/Texture2D.h"
#include "renderer/backend/BlendState.h"
#include "renderer/backend/CommandBuffer.h"
#include "renderer/backend/Device.h"
#include "renderer/backend/RenderPipeline.h"
#include "renderer/backend/Texture.h"

namespace kite {

namespace {

bool has(ClearFlag flags, ClearFlag flag)
{
    // One shared bit is enough, so a flag value made of several bits counts as present when any of
    // them is set.
    return (static_cast<uint8_t>(flags) & static_cast<uint8_t>(flag)) != 0;
}

bool has(RenderTargetFlag flags, RenderTargetFlag flag)
{
    return (static_cast<uint8_t>(flags) & static_cast<uint8_t>(flag)) != 0;
}

// Null passes through, so an attachment that was not given becomes a null backend texture in the
// render pass.
backend::TextureBackend* backendTextureOf(Texture2D* texture)
{
    return texture ? texture->getBackendTexture() : nullptr;
}

// Both faces of the depth-stencil descriptor get the same change.
template <typename Change>
void forBothFaces(backend::DepthStencilDescriptor& descriptor, Change change)
{
    // The same callable runs once for each face, so it should only assign to the face it is given.
    change(descriptor.frontFaceStencil);
    change(descriptor.backFaceStencil);
}

} // namespace

// Only stores the rectangle; beginCommandPass sends it with each draw. Triangles still waiting in
// the queue are therefore drawn with the viewport that is set when they are flushed, and the same
// holds for the other state set here.
void Renderer::setViewPort(int x, int y, unsigned width, unsigned height)
{
    _viewport = {x, y, width, height};
}

void Renderer::setDepthTest(bool enabled)
{
    // Both descriptors need the flag: the depth-stencil one describes the state to create, while
    // the render pass one decides in applyRenderPipeline whether such a state is created at all.
    _depthStencilDescriptor.depthTestEnabled = enabled;
    _renderPassDescriptor.depthTestEnabled = enabled;
}

void Renderer::setDepthCompareFunction(backend::CompareFunction function)
{
    // Takes part in a draw only while the render pass has its depth or stencil test enabled, since
    // otherwise no depth-stencil state is made from this descriptor.
    _depthStencilDescriptor.depthCompareFunction = function;
}

backend::CompareFunction Renderer::getDepthCompareFunction() const
{
    return _depthStencilDescriptor.depthCompareFunction;
}

void Renderer::setStencilTest(bool enabled)
{
    // Kept in both descriptors for the same reason as the depth flag.
    _depthStencilDescriptor.stencilTestEnabled = enabled;
    _renderPassDescriptor.stencilTestEnabled = enabled;
}

void Renderer::setStencilCompareFunction(backend::CompareFunction function, unsigned ref, unsigned readMask)
{
    forBothFaces(_depthStencilDescriptor, [&](backend::StencilDescriptor& face) {
        face.stencilCompareFunction = function;
        face.readMask = readMask;
    });
    // The reference value is not part of the descriptor; beginCommandPass hands it to the command
    // buffer separately for each pass.
    _stencilReferenceValue = ref;
}

void Renderer::setStencilOperation(backend::StencilOperation stencilFailureOp, backend::StencilOperation depthFailureOp,
                                   backend::StencilOperation stencilDepthPassOp)
{
    // The three operations cover a failed stencil test, a passed stencil test with a failed depth
    // test, and both tests passed.
    forBothFaces(_depthStencilDescriptor, [&](backend::StencilDescriptor& face) {
        face.stencilFailureOperation = stencilFailureOp;
        face.depthFailureOperation = depthFailureOp;
        face.depthStencilPassOperation = stencilDepthPassOp;
    });
}

void Renderer::setStencilWriteMask(unsigned mask)
{
    forBothFaces(_depthStencilDescriptor, [&](backend::StencilDescriptor& face) { face.writeMask = mask; });
}

backend::StencilOperation Renderer::getStencilFailureOperation() const
{
    // The setters write the same values to both faces, so this getter and those below read the
    // front face for both.
    return _depthStencilDescriptor.frontFaceStencil.stencilFailureOperation;
}

backend::StencilOperation Renderer::getStencilDepthFailureOperation() const
{
    return _depthStencilDescriptor.frontFaceStencil.depthFailureOperation;
}

backend::StencilOperation Renderer::getStencilPassOperation() const
{
    return _depthStencilDescriptor.frontFaceStencil.depthStencilPassOperation;
}

backend::CompareFunction Renderer::getStencilCompareFunction() const
{
    return _depthStencilDescriptor.frontFaceStencil.stencilCompareFunction;
}

unsigned Renderer::getStencilReadMask() const
{
    return _depthStencilDescriptor.frontFaceStencil.readMask;
}

unsigned Renderer::getStencilWriteMask() const
{
    return _depthStencilDescriptor.frontFaceStencil.writeMask;
}

void Renderer::setScissorRect(float x, float y, float width, float height)
{
    // The rectangle is stored whether or not the scissor test is on; beginCommandPass sends it
    // together with that switch.
    _scissorRect.setRect(x, y, width, height);
}

void Renderer::setRenderTarget(RenderTargetFlag flags, Texture2D* colorAttachment, Texture2D* depthAttachment,
                               Texture2D* stencilAttachment)
{
    // The flags decide which attachments count: a texture passed without its flag is ignored, and
    // a flag without a texture leaves a null attachment.
    _renderTargetFlag = flags;
    const bool color = has(flags, RenderTargetFlag::COLOR);
    _renderPassDescriptor.needColorAttachment = color;
    _colorAttachment = color ? colorAttachment : nullptr;
    _renderPassDescriptor.colorAttachmentTexture = backendTextureOf(_colorAttachment);

    const bool depth = has(flags, RenderTargetFlag::DEPTH);
    // Replaces what setDepthTest last stored in the render pass, so a caller that wants another
    // value must call setDepthTest after this. The stencil flag below follows the same rule.
    _renderPassDescriptor.depthTestEnabled = depth;
    _depthAttachment = depth ? depthAttachment : nullptr;
    _renderPassDescriptor.depthAttachmentTexture = backendTextureOf(_depthAttachment);

    const bool stencil = has(flags, RenderTargetFlag::STENCIL);
    _renderPassDescriptor.stencilTestEnabled = stencil;
    _stencilAttachment = stencil ? stencilAttachment : nullptr;
    _renderPassDescriptor.stencilAttachmentTexture = backendTextureOf(_stencilAttachment);
}

// The clear is queued as a command and so takes its place among the other commands by its global
// order. Its values are copied now, but runClear reads the attachments when it executes, so it
// clears the targets that are set at that time.
void Renderer::clear(ClearFlag flags, const Color4F& color, float depth, unsigned stencil, float globalOrder)
{
    _clearFlag = flags;
    auto command = std::make_unique<CallbackCommand>();
    command->init(globalOrder);
    command->func = [this, flags, color, depth, stencil] { runClear(flags, color, depth, stencil); };
    addCommand(command.get());
    // The queue was given a bare pointer, so the command must be kept alive here until it has run.
    // Moving the unique_ptr does not move the command itself, and the pointer stays valid.
    _clearCommands.push_back(std::move(command));
}

void Renderer::runClear(ClearFlag flags, const Color4F& color, float depth, unsigned stencil)
{
    // A separate descriptor leaves the renderer's own render pass untouched and names only the
    // attachments whose flag is set.
    backend::RenderPassDescriptor descriptor;
    if (has(flags, ClearFlag::COLOR)) {
        _clearColor = color;
        descriptor.clearColorValue = {color.r, color.g, color.b, color.a};
        descriptor.needClearColor = true;
        descriptor.colorAttachmentTexture = _renderPassDescriptor.colorAttachmentTexture;
    }
    if (has(flags, ClearFlag::DEPTH)) {
        descriptor.clearDepthValue = depth;
        descriptor.needClearDepth = true;
        descriptor.depthTestEnabled = true;
        descriptor.depthAttachmentTexture = _renderPassDescriptor.depthAttachmentTexture;
    }
    if (has(flags, ClearFlag::STENCIL)) {
        // The value is passed on as a float, which holds whole numbers up to 16777216 exactly.
        descriptor.clearStencilValue = static_cast<float>(stencil);
        descriptor.needClearStencil = true;
        descriptor.stencilTestEnabled = true;
        descriptor.stencilAttachmentTexture = _renderPassDescriptor.stencilAttachmentTexture;
    }
    if (_commandBuffer) {
        // The pass holds no draw: the clear values in its descriptor are all it carries.
        _commandBuffer->beginRenderPass(descriptor);
        _commandBuffer->endRenderPass();
    }
}

// On true the pass is left open and the caller must end it after drawing; on false it has already
// been ended. The command buffer must exist, as it is used here without a check.
bool Renderer::beginCommandPass(const RenderCommand& command)
{
    _commandBuffer->beginRenderPass(_renderPassDescriptor);
    _commandBuffer->setViewport(_viewport.x, _viewport.y, _viewport.width, _viewport.height);
    _commandBuffer->setCullMode(_cullMode);
    _commandBuffer->setWinding(_winding);
    _commandBuffer->setScissorRect(_scissorTest, _scissorRect.origin.x, _scissorRect.origin.y, _scissorRect.size.width,
                                   _scissorRect.size.height);
    // Can fail when there is no device or no pipeline. The pass was begun above, so it has to be
    // closed before returning.
    if (!applyRenderPipeline(command.getPipelineDescriptor(), _renderPassDescriptor)) {
        _commandBuffer->endRenderPass();
        return false;
    }
    _commandBuffer->setStencilReferenceValue(_stencilReferenceValue);
    return true;
}

bool Renderer::applyRenderPipeline(const PipelineDescriptor& pipelineDescriptor,
                                   const backend::RenderPassDescriptor& renderPassDescriptor)
{
    backend::Device* device = backend::Device::getInstance();
    if (!device) {
        return false;
    }
    backend::RenderPipelineDescriptor descriptor;
    descriptor.programState = pipelineDescriptor.programState;
    // A list of exactly one layout, copied from the command's descriptor on each call.
    descriptor.vertexLayouts = std::make_shared<std::vector<backend::VertexLayout>>(1, pipelineDescriptor.vertexLayout);
    descriptor.blendState = device->createBlendState(pipelineDescriptor.blendDescriptor);
    // Without a colour texture the descriptor keeps its default colour format.
    if (renderPassDescriptor.needColorAttachment && renderPassDescriptor.colorAttachmentTexture) {
        descriptor.colorAttachmentFormat = renderPassDescriptor.colorAttachmentTexture->getTextureFormat();
    }
    // Stays null when both tests are off, and that null is then passed to the command buffer.
    backend::DepthStencilState* depthStencil = nullptr;
    if (renderPassDescriptor.depthTestEnabled || renderPassDescriptor.stencilTestEnabled) {
        depthStencil = device->createDepthStencilState(_depthStencilDescriptor);
        // Both formats are filled in even if only one test is on. An attachment without a texture
        // counts as DEPTH24_STENCIL8, so a depth texture without a stencil texture gives its own
        // format for depth and the fallback for stencil.
        descriptor.depthAttachmentFormat = renderPassDescriptor.depthAttachmentTexture
                                               ? renderPassDescriptor.depthAttachmentTexture->getTextureFormat()
                                               : backend::PixelFormat::DEPTH24_STENCIL8;
        descriptor.stencilAttachmentFormat = renderPassDescriptor.stencilAttachmentTexture
                                                 ? renderPassDescriptor.stencilAttachmentTexture->getTextureFormat()
                                                 : backend::PixelFormat::DEPTH24_STENCIL8;
    }
    backend::RenderPipeline* pipeline = findOrCreateRenderPipeline(descriptor, pipelineDescriptor.blendDescriptor);
    // Nothing has been set on the command buffer at this point, and false makes beginCommandPass
    // close the pass.
    if (!pipeline) {
        return false;
    }
    _commandBuffer->setRenderPipeline(pipeline);
    _commandBuffer->setDepthStencilState(depthStencil);
    return true;
}

backend::RenderPipeline* Renderer::findOrCreateRenderPipeline(const backend::RenderPipelineDescriptor& descriptor,
                                                              const backend::BlendDescriptor& blend)
{
    // The blend description travels beside the descriptor, which holds only the state object that
    // the device made from it.
    return _renderPipelineCache.findOrCreate(descriptor, blend);
}

} // namespace kite
