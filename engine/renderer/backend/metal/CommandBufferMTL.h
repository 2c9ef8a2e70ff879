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

    ::mtl::CommandQueue* _mtlCommandQueue = nullptr;
    ::mtl::CommandBuffer* _mtlCommandBuffer = nullptr;
    ::mtl::RenderCommandEncoder* _renderEncoder = nullptr;
    ::mtl::Buffer* _mtlIndexBuffer = nullptr;
    ::mtl::Texture* _drawableTexture = nullptr;
    RenderPipelineMTL* _renderPipeline = nullptr;
    ProgramState* _programState = nullptr;
    ::mtl::DepthStencilState* _mtlDepthStencilState = nullptr;
    unsigned int _renderTargetWidth = 0;
    unsigned int _renderTargetHeight = 0;
    // Shared with the completion handlers, which may outlive the buffer.
    std::shared_ptr<dispatch::Semaphore> _frameSemaphore;
    RenderPassDescriptor _prevRenderPassDescriptor;
    std::vector<PixelsCallback> _captures;
    bool _loggedMissingIndexBuffer = false;
};

} // namespace kite::backend
