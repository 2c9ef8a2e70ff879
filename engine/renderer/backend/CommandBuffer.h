#pragma once

#include "base/Ref.h"
#include "renderer/backend/Types.h"

#include <cstdint>
#include <vector>

namespace kite::backend {

class Buffer;
class DepthStencilState;
class ProgramState;
class RenderPipeline;
struct RenderPassDescriptor;

// Records one frame of drawing for the GPU. The renderer calls, once per
// frame, beginFrame; per draw beginRenderPass, setViewport, setCullMode,
// setWinding, setScissorRect, setRenderPipeline, setDepthStencilState,
// setStencilReferenceValue, setVertexBuffer, setIndexBuffer (indexed draws),
// setProgramState, setLineWidth (custom commands), drawElements or
// drawArrays, endRenderPass; a clear is a clearing pass begun and ended; at
// the end endFrame. Uniforms and textures are read from the program state
// when the draw is made.
// A rectangle of render-target pixels from the bottom-left corner.
struct ChangedPart {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

class CommandBuffer : public Ref {
public:
    // Sets the front and back stencil reference values.
    void setStencilReferenceValue(uint32_t value);
    void setStencilReferenceValue(uint32_t frontValue, uint32_t backValue);
    uint32_t getStencilReferenceValueFront() const { return _stencilReferenceValueFront; }
    uint32_t getStencilReferenceValueBack() const { return _stencilReferenceValueBack; }

    // May wait until the GPU has finished enough earlier frames.
    virtual void beginFrame() = 0;
    // A pass equal to the current one continues it.
    virtual void beginRenderPass(const RenderPassDescriptor& descriptor) = 0;
    // Holds a reference to the pipeline until it is replaced.
    virtual void setRenderPipeline(RenderPipeline* pipeline) = 0;
    // In render-target pixels from the bottom-left corner.
    virtual void setViewport(int32_t x, int32_t y, uint32_t width, uint32_t height) = 0;
    virtual void setCullMode(CullMode mode) = 0;
    virtual void setWinding(Winding winding) = 0;
    virtual void setVertexBuffer(uint32_t index, Buffer* buffer) = 0;
    // Holds a reference to the program state until endRenderPass.
    virtual void setProgramState(ProgramState* programState) = 0;
    // Null keeps the previous index buffer.
    virtual void setIndexBuffer(Buffer* buffer) = 0;
    virtual void drawArrays(PrimitiveType primitiveType, uint32_t start, uint32_t count) = 0;
    virtual void drawElements(PrimitiveType primitiveType, IndexFormat indexType, uint32_t count, uint32_t offset) = 0;
    // Drops the index buffer and program state; an equal pass may continue.
    virtual void endRenderPass() = 0;
    // Finishes the frame and presents it.
    virtual void endFrame() = 0;
    // Ignored where the GPU has no line widths.
    virtual void setLineWidth(float lineWidth) = 0;
    // In render-target pixels from the bottom-left corner; disabled means
    // the whole target.
    virtual void setScissorRect(bool enabled, float x, float y, float width, float height) = 0;
    // Null means no depth or stencil test.
    virtual void setDepthStencilState(DepthStencilState* state) = 0;
    // Reads back the frame's image once presented and hands it to callback.
    virtual void captureScreen(PixelsCallback callback) = 0;
    // Says, before endFrame, which part of the frame differs from the frame
    // before, in render-target pixels from the bottom-left corner. A
    // backend that keeps the last frame on screen and in its targets draws
    // and shows only that part (and what its target missed since); one
    // that cannot, and any frame without the call, is drawn whole.
    // The parts, inside the area, are what changed in it: a backend may
    // draw each alone and leave the rest of the area as it was.
    virtual void setChangedArea(const ChangedPart& area, const std::vector<ChangedPart>& parts)
    {
        static_cast<void>(area);
        static_cast<void>(parts);
    }

protected:
    CommandBuffer() = default;
    ~CommandBuffer() override = default;

    uint32_t _stencilReferenceValueFront = 0;
    uint32_t _stencilReferenceValueBack = 0;
};

} // namespace kite::backend
