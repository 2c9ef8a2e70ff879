#pragma once

#include "renderer/backend/CommandBuffer.h"
#include "renderer/backend/RenderPassDescriptor.h"

#include "metal/RenderCommandEncoder.h"

#include <memory>
#include <vector>

namespace dispatch {
class Semaphore;
}

namespace mtl {
class Buffer;
class CommandBuffer;
class CommandQueue;
class DepthStencilState;
class Texture;
} // namespace mtl

namespace kite::backend {

class DeviceMTL;
class ProgramState;
class RenderPipelineMTL;

// One Metal command buffer per frame, one render encoder per run of equal
// passes, at most three frames in flight.
class CommandBufferMTL : public CommandBuffer {
public:
    static constexpr long kMaxFramesInFlight = 3;

    explicit CommandBufferMTL(DeviceMTL* device);
    // Waits for the frames in flight, so the semaphore is whole again, then
    // releases what it holds.
    ~CommandBufferMTL() override;

    void beginFrame() override;
    void beginRenderPass(const RenderPassDescriptor& descriptor) override;
    void setRenderPipeline(RenderPipeline* renderPipeline) override;
    void setViewport(int32_t x, int32_t y, uint32_t width, uint32_t height) override;
    void setCullMode(CullMode mode) override;
    void setWinding(Winding winding) override;
    void setVertexBuffer(uint32_t index, Buffer* buffer) override;
    void setProgramState(ProgramState* programState) override;
    void setIndexBuffer(Buffer* buffer) override;
    void drawArrays(PrimitiveType primitiveType, uint32_t start, uint32_t count) override;
    void drawElements(PrimitiveType primitiveType, IndexFormat indexType, uint32_t count, uint32_t offset) override;
    void endRenderPass() override;
    void endFrame() override;
    void setLineWidth(float lineWidth) override;
    void setScissorRect(bool isEnabled, float x, float y, float width, float height) override;
    void setDepthStencilState(DepthStencilState* depthStencilState) override;
    void captureScreen(PixelsCallback callback) override;
    void setChangedArea(const ChangedPart& area, const std::vector<ChangedPart>& parts) override;

    // Whether the frame being drawn is limited to part of the drawable, and
    // that part (rows from the top): the changed area with what the
    // drawable's texture missed since it was last drawn into.
    bool drawsPartOfFrame() const { return _partial; }
    const ::mtl::ScissorRect& drawnArea() const { return _drawnArea; }
    // The same for the frame last presented into a drawable.
    bool lastFrameDrawnWhole() const { return _lastFrameDrawnWhole; }
    const ::mtl::ScissorRect& lastFrameDrawnArea() const { return _lastFrameDrawnArea; }
    // The parts of that area it drew, each alone.
    const std::vector<::mtl::ScissorRect>& lastFrameDrawnParts() const { return _lastFrameDrawnParts; }

    // The current encoder and frame, for callers that check what was sent.
    ::mtl::RenderCommandEncoder* getRenderCommandEncoder() const { return _renderEncoder; }
    ::mtl::CommandBuffer* getMTLCommandBuffer() const { return _mtlCommandBuffer; }
    long getFrameSemaphoreValue() const;

    // The Metal scissor of a backend rectangle on a target of that size.
    static ::mtl::ScissorRect clampScissor(float x, float y, float width, float height, unsigned int targetWidth,
                                           unsigned int targetHeight);

private:
    ::mtl::RenderCommandEncoder* encoderForPass(const RenderPassDescriptor& descriptor);
    void prepareDraw();
    void applyUniforms();
    void applyTextures();
    void releaseIndexBuffer();
    // Widens the area by what the frames after the held one up to the one
    // being drawn changed, and adds their parts to the parts; false when
    // one of them is unknown or whole.
    bool changesSince(uint64_t held, uint64_t drawing, ::mtl::ScissorRect& area,
                      std::vector<::mtl::ScissorRect>& parts) const;

    ::mtl::CommandQueue* _mtlCommandQueue = nullptr;
    ::mtl::CommandBuffer* _mtlCommandBuffer = nullptr;
    ::mtl::RenderCommandEncoder* _renderEncoder = nullptr;
    ::mtl::Buffer* _mtlIndexBuffer = nullptr;
    ::mtl::Texture* _drawableTexture = nullptr;
    // The number of the frame drawn into it.
    uint64_t _drawableTextureFrame = 0;
    RenderPipelineMTL* _renderPipeline = nullptr;
    ProgramState* _programState = nullptr;
    ::mtl::DepthStencilState* _mtlDepthStencilState = nullptr;
    unsigned int _renderTargetWidth = 0;
    unsigned int _renderTargetHeight = 0;
    // Shared with the completion handlers, which may outlive the buffer.
    std::shared_ptr<dispatch::Semaphore> _frameSemaphore;
    RenderPassDescriptor _prevRenderPassDescriptor;
    std::vector<PixelsCallback> _captures;

    // The last frames presented into drawables (numbered from 1 across
    // every command buffer) and what each changed: a texture holding frame
    // k is brought up to the frame being drawn by drawing the areas of
    // frames k + 1 onwards.
    struct FrameChange {
        uint64_t frame = 0;
        bool whole = true;
        ::mtl::ScissorRect area;
        std::vector<::mtl::ScissorRect> parts;
    };
    static constexpr size_t kRememberedFrames = 4;
    static constexpr size_t kMostDrawnParts = 4;
    std::vector<FrameChange> _frameChanges;
    // The frame being drawn: limited or whole, its own change, the area
    // drawn, and its passes into the drawable.
    bool _changeKnown = false;
    bool _partial = false;
    ::mtl::ScissorRect _changedArea;
    std::vector<::mtl::ScissorRect> _changedParts;
    ::mtl::ScissorRect _drawnArea;
    std::vector<::mtl::ScissorRect> _drawnParts;
    std::vector<::mtl::RenderCommandEncoder*> _drawableEncoders;
    bool _lastFrameDrawnWhole = true;
    ::mtl::ScissorRect _lastFrameDrawnArea;
    std::vector<::mtl::ScissorRect> _lastFrameDrawnParts;
    bool _loggedMissingIndexBuffer = false;
};

} // namespace kite::backend
