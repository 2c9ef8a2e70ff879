#pragma once

#include "metal/CommandEncoder.h"
#include "metal/Enums.h"
#include "metal/RenderPass.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace mtl {

class Buffer;
class DepthStencilState;
class RenderPipelineState;
class SamplerState;
class Texture;

struct Viewport {
    double originX = 0;
    double originY = 0;
    double width = 0;
    double height = 0;
    double znear = 0;
    double zfar = 1;
};

struct ScissorRect {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

// One render pass into a framebuffer object over the pass's textures. At
// commit its load actions run (unscissored unless the pass is limited to an
// area), then its calls in order. A new
// encoder starts as Metal's does: full-target viewport and scissor, no depth
// or stencil test, no culling, clockwise front faces. Objects it is handed
// are retained until the command buffer is gone.
class RenderCommandEncoder : public CommandEncoder {
public:
    explicit RenderCommandEncoder(const RenderPassDescriptor& descriptor);
    ~RenderCommandEncoder() override;

    void setRenderPipelineState(RenderPipelineState* state);
    void setViewport(const Viewport& viewport);
    void setScissorRect(const ScissorRect& rect);
    void setCullMode(CullMode mode);
    void setFrontFacingWinding(Winding winding);
    void setDepthStencilState(DepthStencilState* state);
    void setStencilReferenceValues(uint32_t front, uint32_t back);
    void setVertexBuffer(Buffer* buffer, size_t offset, uint32_t index);
    void setVertexBytes(const void* bytes, size_t length, uint32_t index);
    void setFragmentBytes(const void* bytes, size_t length, uint32_t index);
    void setVertexTexture(Texture* texture, uint32_t index);
    void setFragmentTexture(Texture* texture, uint32_t index);
    void setVertexSamplerState(SamplerState* sampler, uint32_t index);
    void setFragmentSamplerState(SamplerState* sampler, uint32_t index);
    void drawPrimitives(PrimitiveType type, size_t vertexStart, size_t vertexCount);
    void drawIndexedPrimitives(PrimitiveType type, size_t indexCount, IndexType indexType, Buffer* indexBuffer,
                               size_t indexBufferOffset);

    // What was last set, for callers that check their conversions.
    const RenderPassDescriptor& descriptor() const { return _descriptor; }
    const Viewport& viewport() const { return _viewport; }
    const ScissorRect& scissorRect() const { return _scissor; }
    CullMode cullMode() const { return _cullMode; }
    Winding frontFacingWinding() const { return _winding; }
    size_t drawCount() const { return _drawCount; }

    // Keeps the whole pass, its load actions included, inside the area (rows
    // from the top): every scissor set is cut to it. Set before commit; the
    // frame outside it keeps what the target held.
    void limitTo(const ScissorRect& area);
    // The same for a pass drawn in several parts of the target, each inside
    // the area: the pass runs once a part (its load actions included), so
    // far-apart changes are drawn each where it is.
    void limitTo(const ScissorRect& area, const std::vector<ScissorRect>& parts);
    bool isLimited() const { return _limited; }
    const ScissorRect& limit() const { return _limit; }
    const std::vector<ScissorRect>& limitParts() const { return _parts; }
    // Has the pass start by copying the whole of the texture (of the
    // target's size and format) into its first colour target, before its
    // load actions: a frame drawn in part over the frame before it.
    void startFromCopyOf(Texture* source);

    void execute() override;

    struct State;
    using Call = std::function<void(State&)>;

private:
    // The recorded pass inside one area of the target: its load actions,
    // then its calls.
    void run(const ScissorRect& area);
    void setBytes(bool vertex, const void* bytes, size_t length, uint32_t index);
    void setTexture(bool vertex, Texture* texture, uint32_t index);
    void setSampler(bool vertex, SamplerState* sampler, uint32_t index);
    // Keeps an object alive until the encoder is gone.
    template <typename T>
    T* hold(T* object);

    RenderPassDescriptor _descriptor;
    std::vector<Call> _calls;
    std::vector<std::shared_ptr<void>> _held;
    Viewport _viewport;
    ScissorRect _scissor;
    bool _limited = false;
    ScissorRect _limit;
    std::vector<ScissorRect> _parts;
    Texture* _copySource = nullptr;
    CullMode _cullMode = CullMode::None;
    Winding _winding = Winding::Clockwise;
    size_t _drawCount = 0;
    uint32_t _targetWidth = 0;
    uint32_t _targetHeight = 0;
    unsigned _framebuffer = 0;
};

} // namespace mtl
