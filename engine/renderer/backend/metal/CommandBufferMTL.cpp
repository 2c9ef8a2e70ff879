/*
 * Records a frame's drawing into one Metal command buffer and presents it. beginFrame waits for a
 * free frame slot and makes the command buffer, beginRenderPass opens or reuses an encoder, the
 * setters and draws feed that encoder, and endFrame presents, commits and leaves a completion
 * handler that gives the slot back. Numbered records of recent frames' changes let setChangedArea
 * limit drawing to the parts of the drawable's texture that are out of date. Passes and
 * setChangedArea belong between beginFrame and endFrame, and encoder state is set after the pass
 * has begun.
 */
#include "renderer/backend/metal/CommandBufferMTL.h"

#include "base/Rect.h"
#include "base/Ref.h"
#include "renderer/backend/ProgramState.h"
#include "renderer/backend/metal/BufferMTL.h"
#include "renderer/backend/metal/DepthStencilStateMTL.h"
#include "renderer/backend/metal/DeviceMTL.h"
#include "renderer/backend/metal/MetalConversions.h"
#include "renderer/backend/metal/RenderPipelineMTL.h"
#include "renderer/backend/metal/TextureMTL.h"
#include "renderer/backend/metal/TextureToolsMTL.h"

#include "appkit/SystemLog.h"
#include "dispatch/Semaphore.h"
#include "metal/Buffer.h"
#include "metal/CommandBuffer.h"
#include "metal/CommandQueue.h"
#include "metal/Drawable.h"
#include "metal/MetalLayer.h"
#include "metal/Texture.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace kite::backend {

namespace {

// Retains the new object before releasing the old: when both are the same and this is the last
// reference, the other order would destroy it. Passing null just lets go of the held object.
template <typename T>
void assignRef(T*& held, T* object)
{
    if (object) {
        object->retain();
    }
    if (held) {
        held->release();
    }
    held = object;
}

// Nulls the pointer after the release, so a second call on the same member does nothing.
template <typename T>
void releaseMetal(T*& object)
{
    if (object) {
        object->release();
        object = nullptr;
    }
}

::mtl::Texture* metalTextureOf(TextureBackend* texture)
{
    if (!texture) {
        return nullptr;
    }
    // The type decides which class the pointer is cast to; nothing checks the static cast at run
    // time, so a new texture type needs its own case here and in metalSamplerOf.
    switch (texture->getTextureType()) {
    case TextureType::TEXTURE_2D:
        return static_cast<TextureMTL*>(texture)->getMTLTexture();
    case TextureType::TEXTURE_CUBE:
        return static_cast<TextureCubeMTL*>(texture)->getMTLTexture();
    default:
        return nullptr;
    }
}

::mtl::SamplerState* metalSamplerOf(TextureBackend* texture)
{
    if (!texture) {
        return nullptr;
    }
    switch (texture->getTextureType()) {
    case TextureType::TEXTURE_2D:
        return static_cast<TextureMTL*>(texture)->getMTLSamplerState();
    case TextureType::TEXTURE_CUBE:
        return static_cast<TextureCubeMTL*>(texture)->getMTLSamplerState();
    default:
        return nullptr;
    }
}

// Copies each entry's bytes into the block at its location, never past
// the block's end; returns the length to send (the entries' sizes summed).
size_t packUniforms(const std::vector<ProgramState::UniformEntry>& entries, std::vector<unsigned char>& block)
{
    size_t length = 0;
    for (const ProgramState::UniformEntry& entry : entries) {
        const int location = entry.uniformInfo.location;
        // A negative location has no place in the block; the entry is neither copied nor counted
        // in the length.
        if (location < 0) {
            continue;
        }
        const auto offset = static_cast<size_t>(location);
        // The offset is tested first because block.size() - offset is unsigned and would wrap for
        // a location past the end. In a block of 64 bytes, 16 bytes at location 56 are cut to 8.
        if (offset < block.size() && !entry.data.empty()) {
            std::memcpy(block.data() + offset, entry.data.data(), std::min(entry.data.size(), block.size() - offset));
        }
        length += entry.uniformInfo.size;
    }
    return std::min(length, block.size());
}

template <typename SetTexture, typename SetSampler>
void bindTextures(const ProgramState::TextureMap& textures, SetTexture setTexture, SetSampler setSampler)
{
    for (const auto& [location, binding] : textures) {
        // Only the first texture of a binding is used, and front() on an empty list is undefined,
        // so an empty binding is passed over.
        if (binding.textures.empty()) {
            continue;
        }
        TextureBackend* texture = binding.textures.front();
        const auto index = static_cast<uint32_t>(location);
        setTexture(metalTextureOf(texture), index);
        setSampler(metalSamplerOf(texture), index);
    }
}

} // namespace

// The semaphore starts with one count for each frame allowed in flight. It is shared because
// completion handlers hold it too and may run after this object has let go.
CommandBufferMTL::CommandBufferMTL(DeviceMTL* device)
    : _mtlCommandQueue(device ? device->getMTLCommandQueue() : nullptr),
      _frameSemaphore(std::make_shared<dispatch::Semaphore>(kMaxFramesInFlight))
{
    if (_mtlCommandQueue) {
        _mtlCommandQueue->retain();
    }
}

CommandBufferMTL::~CommandBufferMTL()
{
    // Waits for frames still in flight: each completion signals the semaphore, so the loop ends
    // when the full count is back or no command buffer is left to wait for.
    while (_frameSemaphore->value() < kMaxFramesInFlight && ::mtl::waitForOldestCommandBuffer()) {
    }
    // The encoder belongs to the command buffer, so it is only forgotten here, not released.
    _renderEncoder = nullptr;
    releaseMetal(_mtlIndexBuffer);
    releaseMetal(_drawableTexture);
    releaseMetal(_mtlCommandBuffer);
    assignRef<RenderPipelineMTL>(_renderPipeline, nullptr);
    assignRef<ProgramState>(_programState, nullptr);
    releaseMetal(_mtlCommandQueue);
}

long CommandBufferMTL::getFrameSemaphoreValue() const
{
    return _frameSemaphore->value();
}

void CommandBufferMTL::beginFrame()
{
    // Completions run on this thread: run the finished ones first, then
    // wait for the oldest frame only while three are still in flight.
    ::mtl::serviceCompletedCommandBuffers();
    // A nonzero result means no slot was free. Waiting for the oldest command buffer runs its
    // handler, which signals, and the next try can succeed; with no buffer to wait for, the thread
    // blocks until a signal comes.
    while (_frameSemaphore->wait(dispatch::Semaphore::Timeout::Now) != 0) {
        if (!::mtl::waitForOldestCommandBuffer()) {
            _frameSemaphore->wait(dispatch::Semaphore::Timeout::Forever);
            break;
        }
    }
    releaseMetal(_mtlCommandBuffer);
    _mtlCommandBuffer = _mtlCommandQueue ? _mtlCommandQueue->commandBuffer() : nullptr;
    if (_mtlCommandBuffer) {
        // Enqueuing reserves the buffer's place in the queue now, so its order of execution does
        // not depend on when it is committed.
        _mtlCommandBuffer->enqueue();
    }
    // Done only after the wait above: the next update of a dynamic buffer moves to its oldest ring
    // member, which a frame still in flight could otherwise be reading.
    BufferMTL::resetAllFrameMarks();
}

::mtl::RenderCommandEncoder* CommandBufferMTL::encoderForPass(const RenderPassDescriptor& descriptor)
{
    // Consecutive passes with equal descriptors share one encoder, and the load actions run once,
    // when that encoder is made.
    if (_renderEncoder && descriptor == _prevRenderPassDescriptor) {
        return _renderEncoder;
    }
    _prevRenderPassDescriptor = descriptor;
    // Metal allows one open encoder per command buffer, so the old one is ended before another is
    // asked for.
    if (_renderEncoder) {
        _renderEncoder->endEncoding();
        _renderEncoder = nullptr;
    }
    ::mtl::RenderPassDescriptor pass;
    bool intoDrawable = false;
    if (descriptor.needColorAttachment) {
        ::mtl::ColorAttachment& colour = pass.colorAttachments[0];
        // A texture named by the descriptor wins over the drawable. Only a pass into the
        // drawable's own texture sets intoDrawable, so offscreen passes are never limited to the
        // changed area.
        if (descriptor.colorAttachmentTexture) {
            colour.texture = metalTextureOf(descriptor.colorAttachmentTexture);
        } else if (::mtl::Drawable* drawable = DeviceMTL::currentDrawable()) {
            colour.texture = drawable->texture();
            intoDrawable = colour.texture != nullptr;
        }
        colour.loadAction = descriptor.needClearColor ? ::mtl::LoadAction::Clear : ::mtl::LoadAction::Load;
        colour.clearColor = {descriptor.clearColorValue[0], descriptor.clearColorValue[1],
                             descriptor.clearColorValue[2], descriptor.clearColorValue[3]};
        colour.storeAction = ::mtl::StoreAction::Store;
    }
    // Either test attaches both depth and stencil; whichever has no texture of its own falls back
    // to the shared one.
    if (descriptor.depthTestEnabled || descriptor.stencilTestEnabled) {
        pass.depthAttachment.texture = descriptor.depthAttachmentTexture
                                           ? metalTextureOf(descriptor.depthAttachmentTexture)
                                           : TextureToolsMTL::sharedDepthStencilTexture();
        pass.depthAttachment.loadAction =
            descriptor.needClearDepth ? ::mtl::LoadAction::Clear : ::mtl::LoadAction::Load;
        pass.depthAttachment.clearDepth = descriptor.clearDepthValue;
        pass.stencilAttachment.texture = descriptor.stencilAttachmentTexture
                                             ? metalTextureOf(descriptor.stencilAttachmentTexture)
                                             : TextureToolsMTL::sharedDepthStencilTexture();
        pass.stencilAttachment.loadAction =
            descriptor.needClearStencil ? ::mtl::LoadAction::Clear : ::mtl::LoadAction::Load;
        pass.stencilAttachment.clearStencil = static_cast<unsigned>(static_cast<int>(descriptor.clearStencilValue));
    }
    // The size is kept for setViewport and setScissorRect, which need the height to turn y over.
    const ::mtl::Texture* target = pass.colorAttachments[0].texture;
    _renderTargetWidth = target ? target->width() : 0;
    _renderTargetHeight = target ? target->height() : 0;
    // The frame's buffer owns its encoders; ours is a pointer into it.
    _renderEncoder = _mtlCommandBuffer ? _mtlCommandBuffer->renderCommandEncoder(pass) : nullptr;
    // setChangedArea may come before or after this pass is opened. The list lets a later call
    // limit this encoder, and an earlier call's limit is applied at once.
    if (_renderEncoder && intoDrawable) {
        _drawableEncoders.push_back(_renderEncoder);
        if (_partial) {
            _renderEncoder->limitTo(_drawnArea, _drawnParts);
        }
    }
    return _renderEncoder;
}

namespace {

// The last number given to a frame presented into a drawable.
std::atomic<uint64_t> framesNumbered{0};

// Whether the two share a pixel.
bool overlap(const ::mtl::ScissorRect& a, const ::mtl::ScissorRect& b)
{
    // The sums are made in 64 bits so they cannot wrap. Edges that only touch do not count:
    // columns 0 to 9 and 10 to 19 give 10 < 10, which is false.
    return uint64_t{a.x} < uint64_t{b.x} + b.width && uint64_t{b.x} < uint64_t{a.x} + a.width &&
           uint64_t{a.y} < uint64_t{b.y} + b.height && uint64_t{b.y} < uint64_t{a.y} + a.height;
}

// The smallest rectangle holding both; an empty one adds nothing.
::mtl::ScissorRect unionOfAreas(const ::mtl::ScissorRect& a, const ::mtl::ScissorRect& b)
{
    if (a.width == 0 || a.height == 0) {
        return b;
    }
    if (b.width == 0 || b.height == 0) {
        return a;
    }
    // The result may cover pixels that neither has: {0, 0, 10, 10} and {20, 5, 10, 10} give {0, 0,
    // 30, 15}.
    const uint32_t left = std::min(a.x, b.x);
    const uint32_t top = std::min(a.y, b.y);
    const uint32_t right = std::max(a.x + a.width, b.x + b.width);
    const uint32_t bottom = std::max(a.y + a.height, b.y + b.height);
    return {left, top, right - left, bottom - top};
}

} // namespace

// Records what this frame changes and, where the texture's older content can be completed, limits
// the frame's encoders to the out-of-date parts. Returning early leaves the frame drawn whole.
// Without a target or command buffer nothing is recorded either, and a drawable presented by
// endFrame then counts as wholly changed.
void CommandBufferMTL::setChangedArea(const ChangedPart& changed, const std::vector<ChangedPart>& parts)
{
    ::mtl::Drawable* drawable = DeviceMTL::currentDrawable();
    ::mtl::Texture* target = drawable ? drawable->texture() : nullptr;
    if (!target || !_mtlCommandBuffer) {
        return;
    }
    // Cuts a part to the target and turns its y over, so the stored areas are in Metal's top-down
    // pixels.
    const auto scissorOf = [target](const ChangedPart& part) {
        return clampScissor(static_cast<float>(part.x), static_cast<float>(part.y), static_cast<float>(part.width),
                            static_cast<float>(part.height), target->width(), target->height());
    };
    const ::mtl::ScissorRect area = scissorOf(changed);
    // Known, the frame's change is shown alone even when the texture is
    // drawn whole, and brings later frames' textures up to date.
    _changeKnown = true;
    _changedArea = area;
    _changedParts.clear();
    for (const ChangedPart& part : parts) {
        _changedParts.push_back(scissorOf(part));
    }
    // With no separate parts given, the whole changed area stands as the single part, so the list
    // is never empty from here on.
    if (_changedParts.empty()) {
        _changedParts.push_back(area);
    }
    // The texture holds an older frame (the others are still on their way
    // to the window): what changed since is drawn too. A texture of
    // unknown content, or a change not remembered, draws the frame whole.
    // Frames are numbered across every command buffer, so a texture last
    // drawn by another holds a frame this one never drew, and is drawn whole.
    const uint64_t drawing = framesNumbered.load(std::memory_order_relaxed) + 1;
    ::mtl::ScissorRect drawn = area;
    std::vector<::mtl::ScissorRect> drawnParts = _changedParts;
    // With a texture holding frame 5 while frame 8 is drawn, the changes of 6 and 7 are added to
    // those of 8.
    if (!changesSince(drawable->contentFrame(), drawing, drawn, drawnParts)) {
        // Otherwise the frame before, still held here, is copied in whole
        // (a copy costs far less than drawing it), and only this frame's
        // change drawn over it.
        // The layer may have laid overlays over that texture since.
        const bool copies = _drawableTexture && _drawableTexture != target && _drawableTextureFrame + 1 == drawing &&
                            drawable->layer()->contentFrameOf(_drawableTexture) == _drawableTextureFrame &&
                            _drawableTexture->width() == target->width() &&
                            _drawableTexture->height() == target->height() &&
                            _drawableTexture->pixelFormat() == target->pixelFormat() && !_drawableEncoders.empty();
        // The copy needs a different texture of equal size and format that still holds the frame
        // just before: for frame 8 it must hold 7. It also needs an encoder already open into the
        // drawable to carry it.
        if (!copies) {
            return;
        }
        // The first encoder into the drawable takes the copy, so the drawing of all the frame's
        // passes lands on top of it.
        _drawableEncoders.front()->startFromCopyOf(_drawableTexture);
        // changesSince may have added some frames before it met one it could not use, so both are
        // set back to this frame's change alone.
        drawn = area;
        drawnParts = _changedParts;
    }
    // A pass drawn in parts draws no pixel twice: parts of frames drawn
    // since the texture's that meet are drawn as one.
    uniteMeetingParts(drawnParts, &overlap, &unionOfAreas);
    // Each part draws the frame's commands again: past a few, one
    // rectangle holding them costs less.
    if (drawnParts.size() > kMostDrawnParts) {
        // The area drawn already encloses all the parts, so it can replace them without losing a
        // pixel that must be redrawn.
        drawnParts.assign(1, drawn);
    }
    _partial = true;
    _drawnArea = drawn;
    _drawnParts = drawnParts;
    // Reaches the encoders opened so far; encoderForPass limits those still to come.
    for (::mtl::RenderCommandEncoder* encoder : _drawableEncoders) {
        encoder->limitTo(_drawnArea, _drawnParts);
    }
}

// Widens area and parts by the changes of the frames after held and before drawing. On false they
// may be partly widened, so the caller must reset them before use.
bool CommandBufferMTL::changesSince(uint64_t held, uint64_t drawing, ::mtl::ScissorRect& area,
                                    std::vector<::mtl::ScissorRect>& parts) const
{
    // Frame numbers start at 1, so 0 stands for no known content. The held frame itself must also
    // be on record, so the distance may equal kRememberedFrames but not exceed it.
    if (held == 0 || held >= drawing || drawing - held > kRememberedFrames) {
        return false;
    }
    for (uint64_t frame = held; frame < drawing; ++frame) {
        const auto change = std::find_if(_frameChanges.begin(), _frameChanges.end(),
                                         [frame](const FrameChange& c) { return c.frame == frame; });
        // The held frame is looked up though its change is not added: finding it shows that this
        // command buffer drew it. A later frame with an unknown change makes the difference
        // unknown too.
        if (change == _frameChanges.end() || (frame > held && change->whole)) {
            return false;
        }
        if (frame > held) {
            area = unionOfAreas(area, change->area);
            parts.insert(parts.end(), change->parts.begin(), change->parts.end());
        }
    }
    return true;
}

// Opens the encoder now because the setters below act on the current one, and most do nothing
// without it.
void CommandBufferMTL::beginRenderPass(const RenderPassDescriptor& descriptor)
{
    encoderForPass(descriptor);
}

// The pipeline is kept for applyUniforms, which takes its uniform blocks. The state goes to the
// current encoder only and is not sent again at a draw, so a newly opened encoder needs this call
// again.
void CommandBufferMTL::setRenderPipeline(RenderPipeline* renderPipeline)
{
    assignRef(_renderPipeline, static_cast<RenderPipelineMTL*>(renderPipeline));
    if (_renderEncoder && _renderPipeline) {
        _renderEncoder->setRenderPipelineState(_renderPipeline->getMTLRenderPipelineState());
    }
}

void CommandBufferMTL::setViewport(int32_t x, int32_t y, uint32_t width, uint32_t height)
{
    if (!_renderEncoder) {
        return;
    }
    // Our y grows up from the target's bottom; Metal's down from its top.
    const double metalY = static_cast<double>(_renderTargetHeight) - (static_cast<double>(y) + height);
    // In a target 600 high, y 100 and height 200 give 600 - (100 + 200) = 300. The sum is made in
    // doubles, so a negative y does not wrap.
    _renderEncoder->setViewport(
        {static_cast<double>(x), metalY, static_cast<double>(width), static_cast<double>(height), -1.0, 1.0});
}

void CommandBufferMTL::setCullMode(CullMode mode)
{
    if (_renderEncoder) {
        _renderEncoder->setCullMode(toMTLCullMode(mode));
    }
}

void CommandBufferMTL::setWinding(Winding winding)
{
    if (_renderEncoder) {
        _renderEncoder->setFrontFacingWinding(toMTLWinding(winding));
    }
}

void CommandBufferMTL::setVertexBuffer(uint32_t /*index*/, Buffer* buffer)
{
    // The Metal buffer is read at this moment. A dynamic buffer's first update in a frame switches
    // to another ring member, so that update must come before this call.
    if (_renderEncoder && buffer) {
        // Every vertex layout reads buffer 0.
        _renderEncoder->setVertexBuffer(static_cast<BufferMTL*>(buffer)->getMTLBuffer(), 0, 0);
    }
}

// Only keeps the state, retained until endRenderPass or the next call; its uniforms and textures
// are read at each draw, so changes made up to then count.
void CommandBufferMTL::setProgramState(ProgramState* programState)
{
    assignRef(_programState, programState);
}

void CommandBufferMTL::setIndexBuffer(Buffer* buffer)
{
    if (!buffer) {
        return;
    }
    ::mtl::Buffer* metal = static_cast<BufferMTL*>(buffer)->getMTLBuffer();
    // The new buffer is retained before the old is released, since both may be the same. A null
    // argument has already returned, leaving the earlier binding in place.
    if (metal) {
        metal->retain();
    }
    releaseIndexBuffer();
    _mtlIndexBuffer = metal;
}

void CommandBufferMTL::releaseIndexBuffer()
{
    releaseMetal(_mtlIndexBuffer);
}

// Packs the program state's values into the pipeline's blocks and sends them at index 1, as index
// 0 holds the vertices. Metal copies the bytes during the call, so a block can be refilled for the
// next draw. The caller must have checked the encoder.
void CommandBufferMTL::applyUniforms()
{
    if (!_programState || !_renderPipeline) {
        return;
    }
    if (const UniformBlock& block = _renderPipeline->getVertexUniformBlock()) {
        const size_t length = packUniforms(_programState->getVertexUniforms(), *block);
        _renderEncoder->setVertexBytes(block->data(), length, 1);
    }
    if (const UniformBlock& block = _renderPipeline->getFragmentUniformBlock()) {
        const size_t length = packUniforms(_programState->getFragmentUniforms(), *block);
        _renderEncoder->setFragmentBytes(block->data(), length, 1);
    }
}

void CommandBufferMTL::applyTextures()
{
    if (!_programState) {
        return;
    }
    ::mtl::RenderCommandEncoder* encoder = _renderEncoder;
    // Vertex and fragment textures have separate index spaces in Metal, so the same location may
    // appear in both maps.
    bindTextures(
        _programState->getVertexTextures(),
        [encoder](::mtl::Texture* texture, uint32_t index) { encoder->setVertexTexture(texture, index); },
        [encoder](::mtl::SamplerState* sampler, uint32_t index) { encoder->setVertexSamplerState(sampler, index); });
    bindTextures(
        _programState->getFragmentTextures(),
        [encoder](::mtl::Texture* texture, uint32_t index) { encoder->setFragmentTexture(texture, index); },
        [encoder](::mtl::SamplerState* sampler, uint32_t index) { encoder->setFragmentSamplerState(sampler, index); });
}

// Brings the encoder up to date just before a draw; both draw methods check that there is an
// encoder before they call it.
void CommandBufferMTL::prepareDraw()
{
    // Callbacks run first because they may set uniforms on the program state, which applyUniforms
    // then packs.
    if (_programState) {
        for (const auto& [location, callback] : _programState->getCallbackUniforms()) {
            callback(_programState, location);
        }
    }
    applyUniforms();
    applyTextures();
    // Sent at the draw and not when it is set, so the state also reaches an encoder opened after
    // setDepthStencilState.
    if (_mtlDepthStencilState) {
        _renderEncoder->setDepthStencilState(_mtlDepthStencilState);
        _renderEncoder->setStencilReferenceValues(_stencilReferenceValueFront, _stencilReferenceValueBack);
    }
}

void CommandBufferMTL::drawArrays(PrimitiveType primitiveType, uint32_t start, uint32_t count)
{
    if (!_renderEncoder) {
        return;
    }
    prepareDraw();
    _renderEncoder->drawPrimitives(toMTLPrimitiveType(primitiveType), start, count);
}

void CommandBufferMTL::drawElements(PrimitiveType primitiveType, IndexFormat indexType, uint32_t count, uint32_t offset)
{
    if (!_renderEncoder) {
        return;
    }
    if (!_mtlIndexBuffer) {
        // Metal would fault on a null index buffer; the draw is dropped.
        if (!_loggedMissingIndexBuffer) {
            // The flag is not cleared again here, so a draw repeated every frame logs one line and
            // not one per frame.
            appkit::systemLog("An indexed draw without an index buffer is skipped");
            _loggedMissingIndexBuffer = true;
        }
        return;
    }
    prepareDraw();
    _renderEncoder->drawIndexedPrimitives(toMTLPrimitiveType(primitiveType), count, toMTLIndexType(indexType),
                                          _mtlIndexBuffer, offset);
}

// Leaves the encoder open, so that a following pass with an equal descriptor can continue in it;
// encoderForPass or endFrame ends it. The pipeline stays held as well.
void CommandBufferMTL::endRenderPass()
{
    releaseIndexBuffer();
    assignRef<ProgramState>(_programState, nullptr);
}

// Closes the frame in a fixed order: the change is recorded and its per-frame state reset, then
// presentation and completion handlers are added, and the commit comes last because Metal accepts
// neither after it.
void CommandBufferMTL::endFrame()
{
    if (_renderEncoder) {
        _renderEncoder->endEncoding();
        _renderEncoder = nullptr;
    }
    if (!_mtlCommandBuffer) {
        return;
    }
    ::mtl::Drawable* drawable = DeviceMTL::currentDrawable();
    if (drawable) {
        // fetch_add returns the number before the addition, so the first frame gets 1. Command
        // buffers share the counter, and no two frames get the same number.
        FrameChange change{framesNumbered.fetch_add(1, std::memory_order_relaxed) + 1, !_changeKnown, _changedArea,
                           _changedParts};
        const ::mtl::Region changed{_changedArea.x, _changedArea.y, _changedArea.width, _changedArea.height};
        // A null region tells the drawable that this frame's change is not known.
        drawable->setFrame(change.frame, _changeKnown ? &changed : nullptr);
        _frameChanges.push_back(change);
        // Drops the oldest record, which keeps the list within the distance that changesSince
        // accepts.
        if (_frameChanges.size() > kRememberedFrames) {
            _frameChanges.erase(_frameChanges.begin());
        }
        // Copied before the reset below clears them; the area and parts are empty when the frame
        // was drawn whole.
        _lastFrameDrawnWhole = !_partial;
        _lastFrameDrawnArea = _drawnArea;
        _lastFrameDrawnParts = _drawnParts;
    }
    // The next frame starts as wholly changed and unlimited until setChangedArea says otherwise,
    // and the encoder pointers must not outlive the command buffer that owns them.
    _changeKnown = false;
    _partial = false;
    _changedArea = {};
    _changedParts.clear();
    _drawnArea = {};
    _drawnParts.clear();
    _drawableEncoders.clear();
    _mtlCommandBuffer->presentDrawable(drawable);
    ::mtl::Texture* texture = drawable ? drawable->texture() : nullptr;
    // Kept as the source for the next frame's copy. It is retained before the old one is released,
    // because both may be the same texture.
    if (texture) {
        texture->retain();
    }
    releaseMetal(_drawableTexture);
    _drawableTexture = texture;
    // The last record is the one pushed above for this same drawable.
    _drawableTextureFrame = drawable ? _frameChanges.back().frame : 0;
    for (PixelsCallback& callback : _captures) {
        if (texture) {
            // Each capture takes its own reference, since a later endFrame may drop
            // _drawableTexture before this handler runs. The handler gives it back after reading.
            texture->retain();
        }
        _mtlCommandBuffer->addCompletedHandler([texture, callback = std::move(callback)](::mtl::CommandBuffer*) {
            // A frame without a texture still answers its callback, with null and a zero size, so
            // the requester is not left waiting.
            if (!texture) {
                callback(nullptr, 0, 0);
                return;
            }
            TextureToolsMTL::readTextureBytes(0, 0, static_cast<int>(texture->width()),
                                              static_cast<int>(texture->height()), texture, callback);
            texture->release();
            // Completions run on the main thread, where the layer lives.
            if (Device* device = Device::getInstance()) {
                // The pixels have been read, so the layer can return to framebuffer-only
                // drawables, whose textures Metal does not let be read.
                device->setFrameBufferOnly(true);
            }
        });
    }
    _captures.clear();
    // The handler holds its own share of the semaphore, so signalling stays valid after this
    // object is gone. The signal returns the slot that beginFrame took.
    std::shared_ptr<dispatch::Semaphore> semaphore = _frameSemaphore;
    _mtlCommandBuffer->addCompletedHandler([semaphore](::mtl::CommandBuffer*) { semaphore->signal(); });
    _mtlCommandBuffer->commit();
    releaseMetal(_mtlCommandBuffer);
    // Forgets the presented drawable, so the next frame does not draw into it again.
    DeviceMTL::clearCurrentDrawable();
}

// Metal has no line width setting, so the value is ignored.
void CommandBufferMTL::setLineWidth(float /*lineWidth*/) {}

::mtl::ScissorRect CommandBufferMTL::clampScissor(float x, float y, float width, float height, unsigned int targetWidth,
                                                  unsigned int targetHeight)
{
    // Keeps the range within 0 to limit, as Metal rejects a scissor that leaves the target. With a
    // limit of 100, origin 90 and extent 30 become 90 and 10, while origin 120 becomes 100 with
    // extent 0.
    const auto clampAxis = [](float& origin, float& extent, float limit) {
        if (origin < 0) {
            origin = 0;
        }
        if (origin >= limit) {
            origin = limit;
            extent = 0;
        }
        if (extent < 0) {
            extent = 0;
        }
        if (origin + extent > limit) {
            extent = limit - origin;
        }
    };
    const auto w = static_cast<float>(targetWidth);
    const auto h = static_cast<float>(targetHeight);
    clampAxis(x, width, w);
    clampAxis(y, height, h);
    // The flip uses the clamped values, so it cannot go below zero: with a height of 100, y 10 and
    // height 30 give 100 - 30 - 10 = 60.
    return {static_cast<uint32_t>(x), static_cast<uint32_t>(h - height - y), static_cast<uint32_t>(width),
            static_cast<uint32_t>(height)};
}

void CommandBufferMTL::setScissorRect(bool isEnabled, float x, float y, float width, float height)
{
    if (!_renderEncoder) {
        return;
    }
    if (!isEnabled) {
        // Metal has no switch for the scissor test; a rectangle over the whole target has the same
        // effect as turning it off.
        _renderEncoder->setScissorRect({0, 0, _renderTargetWidth, _renderTargetHeight});
        return;
    }
    _renderEncoder->setScissorRect(clampScissor(x, y, width, height, _renderTargetWidth, _renderTargetHeight));
}

// Takes effect at the next draw, through prepareDraw.
void CommandBufferMTL::setDepthStencilState(DepthStencilState* depthStencilState)
{
    _mtlDepthStencilState =
        depthStencilState ? static_cast<DepthStencilStateMTL*>(depthStencilState)->getMTLDepthStencilState() : nullptr;
}

// Queues the request for the next endFrame, which reads that frame's texture once the GPU has
// finished. Empty callbacks are dropped here because the completion handler calls each one
// untested.
void CommandBufferMTL::captureScreen(PixelsCallback callback)
{
    if (callback) {
        _captures.push_back(std::move(callback));
    }
}

} // namespace kite::backend
