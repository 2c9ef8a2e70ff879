/*
 * Records a render pass as a list of closures and replays them through OpenGL when execute is
 * called. The setters retain the objects they are given and capture their arguments; pipeline,
 * depth, stencil and vertex buffer changes only update a State during replay, and each draw turns
 * that State into OpenGL calls just before it is issued. Execute builds the framebuffer, makes the
 * optional starting copy, then has the load actions and the calls run once for the whole target,
 * for the limit, or for each of several parts. Limits and the copy source therefore have to be set
 * before execute. Uniform bytes of all encoders go through one shared buffer.
 */
#include "metal/RenderCommandEncoder.h"

#include "metal/Buffer.h"
#include "metal/DepthStencil.h"
#include "metal/GLContext.h"
#include "metal/GLEnums.h"
#include "metal/RenderPipeline.h"
#include "metal/Sampler.h"
#include "metal/Texture.h"

#include "metal/GL.h"

#include <algorithm>
#include <cstring>

namespace mtl {

namespace {

// Textures, samplers and uniform buffers of the vertex stage sit this far
// above the fragment stage's, as shims/glslopt writes the shaders.
constexpr uint32_t kVertexBindingBase = 16;
constexpr int kVertexBuffers = VertexDescriptor::kMaximumAttributes;

// Vertex index 2 becomes binding 18 while fragment index 2 stays 2. There is no range check: a
// fragment index of 16 or more would land on the vertex stage's bindings.
uint32_t bindingOf(bool vertex, uint32_t index)
{
    return (vertex ? kVertexBindingBase : 0) + index;
}

// Uniform bytes travel through one buffer, written ahead at aligned
// offsets and replaced (orphaned) when full; OpenGL keeps earlier draws'
// ranges intact across both.
class UniformStream {
public:
    static UniformStream& shared()
    {
        static UniformStream stream;
        return stream;
    }

    // Creates the buffer at the first call, since that needs a current context, then writes the
    // bytes at the next free offset and binds just that range. The offset carries over between
    // passes, so successive blocks do not overwrite one another until the buffer is replaced.
    void bind(uint32_t binding, const std::vector<unsigned char>& bytes)
    {
        if (_buffer == 0) {
            glCreateBuffers(1, &_buffer);
            glNamedBufferData(_buffer, kCapacity, nullptr, GL_STREAM_DRAW);
            GLint alignment = 256;
            glGetIntegerv(GL_SHADER_STORAGE_BUFFER_OFFSET_ALIGNMENT, &alignment);
            _alignment = static_cast<size_t>(alignment > 0 ? alignment : 256);
        }
        // OpenGL refuses to bind a range of zero bytes, so an empty block still takes 16 bytes;
        // nothing is written to them and their content is undefined.
        const size_t length = bytes.empty() ? 16 : bytes.size();
        // A block larger than the whole buffer is skipped, and the binding keeps whatever range it
        // had.
        if (length > kCapacity) {
            return;
        }
        // With 1048576 bytes of capacity, 300 bytes at offset 1048320 would end at 1048620, so the
        // storage is replaced and writing starts again at 0.
        if (_offset + length > kCapacity) {
            glNamedBufferData(_buffer, kCapacity, nullptr, GL_STREAM_DRAW);
            _offset = 0;
        }
        if (!bytes.empty()) {
            glNamedBufferSubData(_buffer, static_cast<GLintptr>(_offset), static_cast<GLsizeiptr>(bytes.size()),
                                 bytes.data());
        }
        glBindBufferRange(GL_SHADER_STORAGE_BUFFER, binding, _buffer, static_cast<GLintptr>(_offset),
                          static_cast<GLsizeiptr>(length));
        // Rounds up to the next aligned offset, which the next range must start on: at alignment
        // 256, offset 0 and length 100 give 355 / 256 * 256 = 256.
        _offset = (_offset + length + _alignment - 1) / _alignment * _alignment;
    }

private:
    static constexpr size_t kCapacity = size_t{1} << 20;
    GLuint _buffer = 0;
    size_t _offset = 0;
    size_t _alignment = 256;
};

// OpenGL has one stencil switch for both faces, so when only one face has a stencil the other is
// given a default descriptor instead of being turned off. The reference is passed here because
// OpenGL sets it together with the compare function.
void applyStencilFace(GLenum face, bool enabled, const StencilDescriptor& stencil, uint32_t reference)
{
    const StencilDescriptor off;
    const StencilDescriptor& used = enabled ? stencil : off;
    glStencilFuncSeparate(face, glCompareFunction(used.stencilCompareFunction), static_cast<GLint>(reference),
                          used.readMask);
    glStencilOpSeparate(face, glStencilOperation(used.stencilFailureOperation),
                        glStencilOperation(used.depthFailureOperation),
                        glStencilOperation(used.depthStencilPassOperation));
    glStencilMaskSeparate(face, used.writeMask);
}

// Sets blending and write mask for draw buffer 0 only. Both outlive the pass in the context, which
// is why a colour clear has to reset the mask first.
void applyColorAttachment(const RenderPipelineColorAttachmentDescriptor& colour)
{
    if (colour.blendingEnabled) {
        glEnablei(GL_BLEND, 0);
    } else {
        glDisablei(GL_BLEND, 0);
    }
    glBlendEquationSeparatei(0, glBlendOperation(colour.rgbBlendOperation),
                             glBlendOperation(colour.alphaBlendOperation));
    glBlendFuncSeparatei(0, glBlendFactor(colour.sourceRGBBlendFactor), glBlendFactor(colour.destinationRGBBlendFactor),
                         glBlendFactor(colour.sourceAlphaBlendFactor),
                         glBlendFactor(colour.destinationAlphaBlendFactor));
    const uint32_t mask = colour.writeMask;
    glColorMaski(0, (mask & ColorWriteMaskRed) != 0, (mask & ColorWriteMaskGreen) != 0,
                 (mask & ColorWriteMaskBlue) != 0, (mask & ColorWriteMaskAlpha) != 0);
}

// Does not own the buffer; the encoder's hold keeps it alive for as long as the recorded calls can
// run.
struct BoundBuffer {
    Buffer* buffer = nullptr;
    size_t offset = 0;
};

} // namespace

// What the recorded calls have set so far during one replay. Each run starts with a fresh one, so
// nothing set while drawing one part leaks into the next. The pointers are not retained here; the
// encoder holds the objects.
struct RenderCommandEncoder::State {
    RenderPipelineState* pipeline = nullptr;
    DepthStencilState* depthStencil = nullptr;
    uint32_t stencilFront = 0;
    uint32_t stencilBack = 0;
    Viewport viewport;
    BoundBuffer vertexBuffers[kVertexBuffers];
    // The area the pass is limited to, or the whole target.
    ScissorRect limit;
};

namespace {

// The part two rectangles share; empty (at the first's corner) when none.
ScissorRect intersectScissors(const ScissorRect& a, const ScissorRect& b)
{
    const uint32_t left = std::max(a.x, b.x);
    const uint32_t top = std::max(a.y, b.y);
    // The sums are taken in 64 bits because x plus width can exceed 32 bits. For {0, 0, 100, 100}
    // and {60, 20, 80, 30} the edges are 60, 20, 100 and 50, giving {60, 20, 40, 30}.
    const uint64_t right = std::min(uint64_t{a.x} + a.width, uint64_t{b.x} + b.width);
    const uint64_t bottom = std::min(uint64_t{a.y} + a.height, uint64_t{b.y} + b.height);
    // Rectangles that only touch along an edge count as apart. This test also keeps the
    // subtractions below from wrapping around.
    if (right <= left || bottom <= top) {
        return {a.x, a.y, 0, 0};
    }
    return {left, top, static_cast<uint32_t>(right - left), static_cast<uint32_t>(bottom - top)};
}

void applyScissor(const ScissorRect& rect)
{
    glScissor(static_cast<GLint>(rect.x), static_cast<GLint>(rect.y), static_cast<GLsizei>(rect.width),
              static_cast<GLsizei>(rect.height));
}

// Depth and stencil as the held state says; depth writes without a test
// still need OpenGL's test on, passing always.
void applyDepthStencil(const RenderCommandEncoder::State& state)
{
    const DepthStencilState* depthStencil = state.depthStencil;
    const bool depth = depthStencil && depthStencil->usesDepth();
    if (depth) {
        glEnable(GL_DEPTH_TEST);
        // Clamping switches off clipping at the near and far planes, so geometry beyond them is
        // still drawn, with its depth clamped.
        glEnable(GL_DEPTH_CLAMP);
        glDepthFunc(glCompareFunction(depthStencil->descriptor().depthCompareFunction));
        glDepthMask(depthStencil->descriptor().depthWriteEnabled ? GL_TRUE : GL_FALSE);
    } else {
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_DEPTH_CLAMP);
        glDepthMask(GL_FALSE);
    }
    const bool front = depthStencil && depthStencil->descriptor().hasFrontFaceStencil;
    const bool back = depthStencil && depthStencil->descriptor().hasBackFaceStencil;
    // One face with a stencil is enough to turn the test on; applyStencilFace then gives the other
    // face the defaults.
    if (front || back) {
        glEnable(GL_STENCIL_TEST);
        applyStencilFace(GL_FRONT, front, depthStencil->descriptor().frontFaceStencil, state.stencilFront);
        applyStencilFace(GL_BACK, back, depthStencil->descriptor().backFaceStencil, state.stencilBack);
    } else {
        glDisable(GL_STENCIL_TEST);
    }
    const RenderPipelineState* pipeline = state.pipeline;
    // A negative location means the program has no such uniform. The value is stored in the
    // program and the viewport may change between draws, so it is set again for each draw.
    if (pipeline && pipeline->depthRangeLocation() >= 0) {
        // Metal's viewport maps normalised depth into [znear, zfar], which
        // OpenGL's depth range would clamp to [0, 1]; the vertex stage
        // does the mapping instead.
        const auto znear = static_cast<GLfloat>(depth ? state.viewport.znear : 0.0);
        // The second value is a length, not the far plane: a viewport from 0.25 to 0.75 sends 0.25
        // and 0.5. Without depth the pair is 0 and 1, whatever the viewport says.
        const auto span = static_cast<GLfloat>(depth ? state.viewport.zfar - state.viewport.znear : 1.0);
        glProgramUniform2f(pipeline->glProgram(), pipeline->depthRangeLocation(), znear, span);
    }
}

// Binds the pipeline's program and vertex arrays with the buffers in
// place; false when there is nothing to draw with.
bool prepareDraw(const RenderCommandEncoder::State& state)
{
    // Everything that depends on more than one setter is applied here, at the draw, so the setters
    // can be called in any order before it.
    const RenderPipelineState* pipeline = state.pipeline;
    if (!pipeline) {
        return false;
    }
    glUseProgram(pipeline->glProgram());
    applyColorAttachment(pipeline->descriptor().colorAttachments[0]);
    const GLuint array = pipeline->glVertexArray();
    for (int i = 0; i < kVertexBuffers; ++i) {
        const BoundBuffer& bound = state.vertexBuffers[i];
        // The stride belongs to the pipeline's layout, not to the buffer, so buffers can only be
        // attached once the pipeline for the draw is known. Changing pipeline without setting the
        // buffers again works for the same reason.
        const auto stride = static_cast<GLsizei>(pipeline->descriptor().vertexDescriptor.layouts[i].stride);
        // An empty slot is left alone, so the vertex array keeps the buffer an earlier draw
        // attached there.
        if (bound.buffer) {
            glVertexArrayVertexBuffer(array, static_cast<GLuint>(i), bound.buffer->glName(),
                                      static_cast<GLintptr>(bound.offset), stride);
        }
    }
    glBindVertexArray(array);
    applyDepthStencil(state);
    return true;
}

} // namespace

// Copies the descriptor and retains its textures, so the caller may drop both before the pass
// executes.
RenderCommandEncoder::RenderCommandEncoder(const RenderPassDescriptor& descriptor) : _descriptor(descriptor)
{
    for (const ColorAttachment& attachment : _descriptor.colorAttachments) {
        hold(attachment.texture);
    }
    hold(_descriptor.depthAttachment.texture);
    hold(_descriptor.stencilAttachment.texture);
    const Texture* target = _descriptor.colorAttachments[0].texture;
    // The pass takes its size from the first colour texture, then depth, then stencil. With none
    // of them the size stays 0 by 0, and so do the initial viewport and scissor.
    if (!target) {
        target = _descriptor.depthAttachment.texture ? _descriptor.depthAttachment.texture
                                                     : _descriptor.stencilAttachment.texture;
    }
    if (target) {
        _targetWidth = target->width();
        _targetHeight = target->height();
    }
    _viewport.width = _targetWidth;
    _viewport.height = _targetHeight;
    _scissor = {0, 0, _targetWidth, _targetHeight};
}

RenderCommandEncoder::~RenderCommandEncoder()
{
    // The name is still 0 when the pass was never executed, and then there is nothing to delete.
    if (_framebuffer != 0) {
        glDeleteFramebuffers(1, &_framebuffer);
    }
}

// Pairs one retain with one release by storing the object in a shared_ptr whose deleter calls
// release, which lets objects of different types share one list. An object held twice is retained
// and released twice. Null is passed through and not stored.
template <typename T>
T* RenderCommandEncoder::hold(T* object)
{
    if (object) {
        object->retain();
        _held.emplace_back(object, [](void* held) { static_cast<T*>(held)->release(); });
    }
    return object;
}

void RenderCommandEncoder::setRenderPipelineState(RenderPipelineState* state)
{
    // The call captures a bare pointer, so the object must be held before recording; the other
    // setters that take objects follow the same order.
    hold(state);
    record(_calls, Call([state](State& s) { s.pipeline = state; }));
}

void RenderCommandEncoder::setViewport(const Viewport& viewport)
{
    _viewport = viewport;
    record(_calls, Call([viewport](State& s) {
               // The depth bounds have to wait in the state, because applyDepthStencil passes them
               // to the vertex stage at the next draw; only the rectangle goes to OpenGL here.
               s.viewport = viewport;
               // Framebuffer rows count from the top, as Metal's do.
               glViewportIndexedf(0, static_cast<GLfloat>(viewport.originX), static_cast<GLfloat>(viewport.originY),
                                  static_cast<GLfloat>(viewport.width), static_cast<GLfloat>(viewport.height));
           }));
}

void RenderCommandEncoder::setScissorRect(const ScissorRect& rect)
{
    _scissor = rect;
    // The cut is made during replay because the limit differs from one part to the next. The
    // accessor still returns the rectangle as it was asked for.
    record(_calls, Call([rect](State& s) { applyScissor(intersectScissors(rect, s.limit)); }));
}

void RenderCommandEncoder::setCullMode(CullMode mode)
{
    _cullMode = mode;
    record(_calls, Call([mode](State&) {
               if (mode == CullMode::None) {
                   glDisable(GL_CULL_FACE);
                   return;
               }
               glEnable(GL_CULL_FACE);
               glCullFace(mode == CullMode::Front ? GL_FRONT : GL_BACK);
           }));
}

void RenderCommandEncoder::setFrontFacingWinding(Winding winding)
{
    _winding = winding;
    // Facing is decided in framebuffer coordinates, whose rows run down as
    // Metal's do.
    record(_calls, Call([winding](State&) { glFrontFace(winding == Winding::Clockwise ? GL_CW : GL_CCW); }));
}

void RenderCommandEncoder::setDepthStencilState(DepthStencilState* state)
{
    hold(state);
    // Only remembered here: the stencil setup also needs the reference values, which may be set
    // before or after this.
    record(_calls, Call([state](State& s) { s.depthStencil = state; }));
}

void RenderCommandEncoder::setStencilReferenceValues(uint32_t front, uint32_t back)
{
    record(_calls, Call([front, back](State& s) {
               s.stencilFront = front;
               s.stencilBack = back;
           }));
}

void RenderCommandEncoder::setVertexBuffer(Buffer* buffer, size_t offset, uint32_t index)
{
    // An index past the last slot would write outside the state's array, so it is ignored. A null
    // buffer is recorded and empties its slot.
    if (index >= kVertexBuffers) {
        return;
    }
    hold(buffer);
    record(_calls, Call([buffer, offset, index](State& s) { s.vertexBuffers[index] = {buffer, offset}; }));
}

// Copies the bytes while encoding, since the caller may reuse its memory before the pass executes.
// Null bytes with a length of 32 give 32 zeros. The copy stays in the call, so a pass in several
// parts uploads it once for each part.
void RenderCommandEncoder::setBytes(bool vertex, const void* bytes, size_t length, uint32_t index)
{
    std::vector<unsigned char> copy(length);
    if (bytes && length > 0) {
        std::memcpy(copy.data(), bytes, length);
    }
    const uint32_t binding = bindingOf(vertex, index);
    record(_calls, Call([binding, copy = std::move(copy)](State&) { UniformStream::shared().bind(binding, copy); }));
}

void RenderCommandEncoder::setVertexBytes(const void* bytes, size_t length, uint32_t index)
{
    setBytes(true, bytes, length, index);
}

void RenderCommandEncoder::setFragmentBytes(const void* bytes, size_t length, uint32_t index)
{
    setBytes(false, bytes, length, index);
}

void RenderCommandEncoder::setTexture(bool vertex, Texture* texture, uint32_t index)
{
    hold(texture);
    const uint32_t unit = bindingOf(vertex, index);
    // A null texture unbinds the unit, so it does not keep a texture from an earlier pass.
    record(_calls, Call([texture, unit](State&) { glBindTextureUnit(unit, texture ? texture->glName() : 0); }));
}

void RenderCommandEncoder::setSampler(bool vertex, SamplerState* sampler, uint32_t index)
{
    hold(sampler);
    const uint32_t unit = bindingOf(vertex, index);
    // With sampler 0 OpenGL falls back to the sampling parameters stored in the texture itself.
    record(_calls, Call([sampler, unit](State&) { glBindSampler(unit, sampler ? sampler->glName() : 0); }));
}

void RenderCommandEncoder::setVertexTexture(Texture* texture, uint32_t index)
{
    setTexture(true, texture, index);
}

void RenderCommandEncoder::setFragmentTexture(Texture* texture, uint32_t index)
{
    setTexture(false, texture, index);
}

void RenderCommandEncoder::setVertexSamplerState(SamplerState* sampler, uint32_t index)
{
    setSampler(true, sampler, index);
}

void RenderCommandEncoder::setFragmentSamplerState(SamplerState* sampler, uint32_t index)
{
    setSampler(false, sampler, index);
}

void RenderCommandEncoder::drawPrimitives(PrimitiveType type, size_t vertexStart, size_t vertexCount)
{
    // Tested before counting, so draws after the end of encoding are not counted. The count is of
    // draws encoded: one without a pipeline still counts though it draws nothing, and a pass in
    // three parts counts each draw once.
    if (isEnded()) {
        return;
    }
    ++_drawCount;
    record(_calls, Call([type, vertexStart, vertexCount](State& s) {
               if (prepareDraw(s)) {
                   glDrawArrays(glPrimitiveType(type), static_cast<GLint>(vertexStart),
                                static_cast<GLsizei>(vertexCount));
               }
           }));
}

void RenderCommandEncoder::drawIndexedPrimitives(PrimitiveType type, size_t indexCount, IndexType indexType,
                                                 Buffer* indexBuffer, size_t indexBufferOffset)
{
    if (isEnded() || !indexBuffer) {
        return;
    }
    ++_drawCount;
    hold(indexBuffer);
    record(_calls, Call([=](State& s) {
               if (prepareDraw(s)) {
                   // The index buffer is part of the vertex array's state, so it is attached to
                   // the array prepareDraw has just bound, before the draw reads from it.
                   glVertexArrayElementBuffer(s.pipeline->glVertexArray(), indexBuffer->glName());
                   // With an index buffer attached, the last argument is a byte offset into that
                   // buffer and not an address.
                   glDrawElements(glPrimitiveType(type), static_cast<GLsizei>(indexCount), glIndexType(indexType),
                                  reinterpret_cast<const void*>(indexBufferOffset));
               }
           }));
}

void RenderCommandEncoder::limitTo(const ScissorRect& area)
{
    limitTo(area, {});
}

// Cuts the area to the target and each part to that area, dropping parts left empty. On an 800 by
// 600 target, area {700, 500, 200, 200} becomes {700, 500, 100, 100}, and a part {0, 0, 50, 50} is
// dropped. A later call replaces the earlier limit and its parts.
void RenderCommandEncoder::limitTo(const ScissorRect& area, const std::vector<ScissorRect>& parts)
{
    _limited = true;
    _limit = intersectScissors(area, {0, 0, _targetWidth, _targetHeight});
    _parts.clear();
    for (const ScissorRect& part : parts) {
        const ScissorRect kept = intersectScissors(part, _limit);
        if (kept.width > 0 && kept.height > 0) {
            _parts.push_back(kept);
        }
    }
}

void RenderCommandEncoder::startFromCopyOf(Texture* source)
{
    // Held like the attachments, since the copy is made only at execute. Null means no copy.
    _copySource = hold(source);
}

void RenderCommandEncoder::execute()
{
    GLContext::shared()->makeCurrent(EGL_NO_SURFACE);
    glCreateFramebuffers(1, &_framebuffer);
    GLenum drawBuffers[RenderPassDescriptor::kColorAttachments] = {};
    for (int i = 0; i < RenderPassDescriptor::kColorAttachments; ++i) {
        const ColorAttachment& attachment = _descriptor.colorAttachments[i];
        // Slot i writes to attachment i, and a slot without a texture becomes GL_NONE, so the
        // shader's output for it is discarded and the later slots keep their numbers.
        drawBuffers[i] = attachment.texture ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
        if (attachment.texture) {
            glNamedFramebufferTexture(_framebuffer, GL_COLOR_ATTACHMENT0 + i, attachment.texture->glName(), 0);
        }
    }
    glNamedFramebufferDrawBuffers(_framebuffer, RenderPassDescriptor::kColorAttachments, drawBuffers);
    const DepthAttachment& depth = _descriptor.depthAttachment;
    const StencilAttachment& stencil = _descriptor.stencilAttachment;
    // A texture serving as both depth and stencil goes on the combined attachment point; separate
    // textures each get their own.
    if (depth.texture && depth.texture == stencil.texture) {
        glNamedFramebufferTexture(_framebuffer, GL_DEPTH_STENCIL_ATTACHMENT, depth.texture->glName(), 0);
    } else {
        if (depth.texture) {
            glNamedFramebufferTexture(_framebuffer, GL_DEPTH_ATTACHMENT, depth.texture->glName(), 0);
        }
        if (stencil.texture) {
            glNamedFramebufferTexture(_framebuffer, GL_STENCIL_ATTACHMENT, stencil.texture->glName(), 0);
        }
    }
    const Texture* target = _descriptor.colorAttachments[0].texture;
    // The copy is skipped without an error when size or format differ or the source is the target
    // itself; the target then keeps what it held. It has to come before any run, which would
    // otherwise have its clears and draws overwritten.
    if (_copySource && target && _copySource != target && _copySource->width() == target->width() &&
        _copySource->height() == target->height() && _copySource->pixelFormat() == target->pixelFormat()) {
        glCopyImageSubData(_copySource->glName(), GL_TEXTURE_2D, 0, 0, 0, 0, target->glName(), GL_TEXTURE_2D, 0, 0, 0,
                           0, static_cast<GLsizei>(target->width()), static_cast<GLsizei>(target->height()), 1);
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _framebuffer);
    const ScissorRect whole{0, 0, _targetWidth, _targetHeight};
    // Only two or more parts are run separately. With a single part, or none left after cutting,
    // the pass covers the whole limit, which may be larger than that part.
    if (_limited && _parts.size() > 1) {
        // Each part is cleared and drawn from the start, so parts that
        // meet draw the same pixels twice, never over each other's.
        for (const ScissorRect& part : _parts) {
            run(part);
        }
    } else {
        run(_limited ? _limit : whole);
    }
    // Unbinds the vertex array, program and framebuffer; texture units, samplers and uniform
    // ranges stay as the last call left them.
    glBindVertexArray(0);
    glUseProgram(0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
}

// Can be called repeatedly, as it sets the starting state anew and leaves the recorded calls
// unchanged. Clears come first, so that the draws land on top of them.
void RenderCommandEncoder::run(const ScissorRect& area)
{
    const DepthAttachment& depth = _descriptor.depthAttachment;
    const StencilAttachment& stencil = _descriptor.stencilAttachment;
    // Load actions clear whole attachments, whatever the last pass left,
    // or only the area a limited pass draws in.
    if (_limited) {
        // OpenGL clears obey the scissor test, which is what confines the load actions to the
        // area.
        glEnable(GL_SCISSOR_TEST);
        applyScissor(area);
    } else {
        // The test is still on from the previous run, so it must be turned off or the clear would
        // be cut to an old rectangle.
        glDisable(GL_SCISSOR_TEST);
    }
    for (int i = 0; i < RenderPassDescriptor::kColorAttachments; ++i) {
        const ColorAttachment& attachment = _descriptor.colorAttachments[i];
        if (attachment.texture && attachment.loadAction == LoadAction::Clear) {
            const GLfloat colour[] = {
                static_cast<GLfloat>(attachment.clearColor.red), static_cast<GLfloat>(attachment.clearColor.green),
                static_cast<GLfloat>(attachment.clearColor.blue), static_cast<GLfloat>(attachment.clearColor.alpha)};
            // Clears obey the colour mask too, and the last pipeline drawn with may have left some
            // channels masked.
            glColorMaski(static_cast<GLuint>(i), GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glClearNamedFramebufferfv(_framebuffer, GL_COLOR, i, colour);
        }
    }
    if (depth.texture && depth.loadAction == LoadAction::Clear) {
        const auto value = static_cast<GLfloat>(depth.clearDepth);
        // A draw without depth leaves depth writes off, and the clear would then do nothing.
        glDepthMask(GL_TRUE);
        glClearNamedFramebufferfv(_framebuffer, GL_DEPTH, 0, &value);
    }
    if (stencil.texture && stencil.loadAction == LoadAction::Clear) {
        const auto value = static_cast<GLint>(stencil.clearStencil);
        // The last stencil descriptor's write mask would otherwise keep some bits from being
        // cleared.
        glStencilMask(0xFF);
        glClearNamedFramebufferiv(_framebuffer, GL_STENCIL, 0, &value);
    }
    // The state a new Metal encoder starts with; the scissor test stays on,
    // covering the whole target (or the pass's area) until a rectangle is
    // set.
    State state;
    // Every scissor set during the replay is cut to this area.
    state.limit = area;
    const Viewport initial{0, 0, static_cast<double>(_targetWidth), static_cast<double>(_targetHeight), 0, 1};
    state.viewport = initial;
    glViewportIndexedf(0, 0, 0, static_cast<GLfloat>(initial.width), static_cast<GLfloat>(initial.height));
    glEnable(GL_SCISSOR_TEST);
    applyScissor(area);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glDisable(GL_DEPTH_TEST);
    // Blending and depth writes are not reset here because prepareDraw sets them for each draw.
    glDisable(GL_STENCIL_TEST);
    // Lets the vertex shader choose the point size, as in Metal; otherwise OpenGL would use its
    // fixed one.
    glEnable(GL_PROGRAM_POINT_SIZE);
    for (const Call& call : _calls) {
        call(state);
    }
}

} // namespace mtl
