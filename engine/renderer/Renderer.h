#pragma once

#include "base/Rect.h"
#include "base/Types.h"
#include "renderer/RenderPipelineCache.h"
#include "renderer/RenderQueue.h"
#include "renderer/TriangleBufferPool.h"
#include "renderer/backend/DepthStencilState.h"
#include "renderer/backend/RenderPassDescriptor.h"
#include "renderer/backend/Types.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace kite {

class CallbackCommand;
class CaptureScreenCallbackCommand;
class CustomCommand;
class GroupCommand;
class GroupCommandManager;
class Mat4;
class RenderCommand;
class Texture2D;
class TrianglesCommand;
struct PipelineDescriptor;
struct V3F_C4B_T2F;

namespace backend {
class Buffer;
class CommandBuffer;
struct ChangedPart;
struct BlendDescriptor;
struct RenderPipelineDescriptor;
class RenderPipeline;
} // namespace backend

// Which buffers a clear resets.
enum class ClearFlag : uint8_t {
    NONE = 0,
    COLOR = 1,
    DEPTH = 2,
    STENCIL = 4,
    ALL = COLOR | DEPTH | STENCIL,
};

// Which targets setRenderTarget sets.
enum class RenderTargetFlag : uint8_t {
    COLOR = 1,
    DEPTH = 2,
    STENCIL = 4,
    ALL = COLOR | DEPTH | STENCIL,
};

// The engine's collector and executor of render commands. Nodes add their
// commands while the scene is visited; render sorts each render queue,
// walks its five lists and dispatches every command by type: textured
// triangles are merged into as few draws as their materials allow, custom
// commands draw their own buffers, group commands draw another queue at
// their place, callbacks run at theirs. The director drives it every frame:
// beginFrame, the clear, the scene's render, a last render and endFrame.
// Without a GPU device the frame runs with nothing sent to a GPU.
class Renderer {
public:
    // What a render queue's visit switches and restores.
    struct SavedState {
        bool depthTest = false;
        bool depthWrite = false;
        backend::CullMode cullMode = backend::CullMode::NONE;
    };

    // One draw of the batching: the command whose pipeline and program
    // state it uses (the last one merged), its index count and the offset
    // of its first index in the index buffer, counted in indices.
    struct TriangleBatch {
        TrianglesCommand* cmd = nullptr;
        uint32_t indexCount = 0;
        uint32_t offset = 0;
    };

    struct Viewport {
        int32_t x = 0;
        int32_t y = 0;
        uint32_t width = 0;
        uint32_t height = 0;
    };

    static constexpr int INITIAL_BATCH_CAPACITY = 500;

    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Makes the first buffer pair and takes the command buffer for the
    // coming frames from the backend device; without a device the renderer
    // stays headless.
    void init();

    void beginFrame();
    // Ends the command buffer's frame and rewinds the buffer pool.
    void endFrame();
    // Before endFrame: the part of the frame that differs from the frame
    // before, in frame-buffer pixels from the bottom-left corner, for a
    // backend that can keep the rest to draw and show only that part.
    // The parts, inside the area, are what changed: each may be drawn alone.
    void setChangedArea(const backend::ChangedPart& area, const std::vector<backend::ChangedPart>& parts);

    // Render queues and commands.
    void addCommand(RenderCommand* command);
    void addCommand(RenderCommand* command, int renderQueueID);
    // Commands added since the renderer was made: a node compares the
    // count around its draw to learn whether the draw queued anything.
    uint64_t getAddedCommands() const { return _addedCommands; }
    void pushGroup(int renderQueueID);
    void popGroup();
    int createRenderQueue();
    GroupCommandManager* getGroupCommandManager() const { return _groupCommandManager; }
    const RenderQueue& getRenderQueue(int renderQueueID) const { return _renderGroups[renderQueueID]; }

    // Draws what was queued since the last render and empties the queues.
    void render();
    void clearQueues();
    // Draws the triangle commands queued so far.
    void flush();

    uint32_t getDrawnBatches() const { return _drawnBatches; }
    uint32_t getDrawnVertices() const { return _drawnVertices; }
    void addDrawnBatches(uint32_t count) { _drawnBatches += count; }
    void addDrawnVertices(uint32_t count) { _drawnVertices += count; }
    void clearDrawStats();

    // Render state for the following draws.
    void setViewPort(int x, int y, unsigned width, unsigned height);
    const Viewport& getViewport() const { return _viewport; }
    void setDepthTest(bool enabled);
    bool getDepthTest() const { return _depthStencilDescriptor.depthTestEnabled; }
    void setDepthWrite(bool enabled) { _depthStencilDescriptor.depthWriteEnabled = enabled; }
    bool getDepthWrite() const { return _depthStencilDescriptor.depthWriteEnabled; }
    void setDepthCompareFunction(backend::CompareFunction function);
    backend::CompareFunction getDepthCompareFunction() const;
    void setCullMode(backend::CullMode mode) { _cullMode = mode; }
    backend::CullMode getCullMode() const { return _cullMode; }
    void setWinding(backend::Winding winding) { _winding = winding; }
    backend::Winding getWinding() const { return _winding; }

    void setStencilTest(bool enabled);
    bool getStencilTest() const { return _depthStencilDescriptor.stencilTestEnabled; }
    // Both faces; the reference becomes ref.
    void setStencilCompareFunction(backend::CompareFunction function, unsigned ref, unsigned readMask);
    void setStencilOperation(backend::StencilOperation stencilFailureOp, backend::StencilOperation depthFailureOp,
                             backend::StencilOperation stencilDepthPassOp);
    void setStencilWriteMask(unsigned mask);
    // The front face's values.
    backend::StencilOperation getStencilFailureOperation() const;
    backend::StencilOperation getStencilDepthFailureOperation() const;
    backend::StencilOperation getStencilPassOperation() const;
    backend::CompareFunction getStencilCompareFunction() const;
    unsigned getStencilReadMask() const;
    unsigned getStencilWriteMask() const;
    unsigned getStencilReferenceValue() const { return _stencilReferenceValue; }

    // In pixels.
    void setScissorTest(bool enabled) { _scissorTest = enabled; }
    bool getScissorTest() const { return _scissorTest; }
    void setScissorRect(float x, float y, float width, float height);
    const Rect& getScissorRect() const { return _scissorRect; }

    // Render targets; the textures are borrowed.
    void setRenderTarget(RenderTargetFlag flags, Texture2D* colorAttachment, Texture2D* depthAttachment,
                         Texture2D* stencilAttachment);
    Texture2D* getColorAttachment() const { return _colorAttachment; }
    Texture2D* getDepthAttachment() const { return _depthAttachment; }
    Texture2D* getStencilAttachment() const { return _stencilAttachment; }
    RenderTargetFlag getRenderTargetFlag() const { return _renderTargetFlag; }
    const backend::RenderPassDescriptor& getRenderPassDescriptor() const { return _renderPassDescriptor; }
    const backend::DepthStencilDescriptor& getDepthStencilDescriptor() const { return _depthStencilDescriptor; }

    // Queues a clear of the buffers named by flags at the global order, in
    // the render queue on top of the group stack.
    void clear(ClearFlag flags, const Color4F& color, float depth, unsigned stencil, float globalOrder);
    const Color4F& getClearColor() const { return _clearColor; }
    ClearFlag getClearFlag() const { return _clearFlag; }
    float getClearDepth() const { return _renderPassDescriptor.clearDepthValue; }
    unsigned getClearStencil() const { return static_cast<unsigned>(_renderPassDescriptor.clearStencilValue); }

    // Whether a node of that size and node-to-world transform can be seen:
    // its centre, projected through the visiting camera, lies in the visible
    // area grown by its half extents. Always true when no scene runs or
    // another camera than the running scene's default camera visits.
    bool checkVisibility(const Mat4& transform, const Size& size);

    backend::CommandBuffer* getCommandBuffer() const { return _commandBuffer; }
    const TriangleBufferPool& getBufferPool() const { return _bufferPool; }
    std::size_t getRenderPipelineCount() const { return _renderPipelineCache.size(); }
    int getBatchCapacity() const { return static_cast<int>(_triangleBatches.size()); }

private:
    // A run of a triangles command queued for batching: the whole command,
    // or whole quads of a quad command too large for one draw.
    struct QueuedTriangles {
        TrianglesCommand* command;
        const V3F_C4B_T2F* vertices;
        const unsigned short* indices;
        uint32_t vertexCount;
        uint32_t indexCount;
    };

    void visitRenderQueue(RenderQueue& queue);
    void visitCommandList(const std::vector<RenderCommand*>& commands);
    void processRenderCommand(RenderCommand* command);
    void processGroupCommand(GroupCommand* command);
    void drawCustomCommand(CustomCommand* command);
    void captureScreen(CaptureScreenCallbackCommand* command);
    void pushState();
    void popState();
    void runClear(ClearFlag flags, const Color4F& color, float depth, unsigned stencil);

    void queueTrianglesCommand(TrianglesCommand* command);
    void queueTriangles(const QueuedTriangles& run);
    void drawBatchedTriangles();
    void fillVerticesAndIndices(const QueuedTriangles& run, uint32_t vertexBufferOffset);
    void growBatches();

    // Begins the command's render pass and applies the whole state; false
    // when the command cannot be drawn (no pipeline for it).
    bool beginCommandPass(const RenderCommand& command);
    bool applyRenderPipeline(const PipelineDescriptor& pipelineDescriptor,
                             const backend::RenderPassDescriptor& renderPassDescriptor);
    backend::RenderPipeline* findOrCreateRenderPipeline(const backend::RenderPipelineDescriptor& descriptor,
                                                        const backend::BlendDescriptor& blend);

    RenderPipelineCache _renderPipelineCache;
    Viewport _viewport;
    backend::CullMode _cullMode = backend::CullMode::NONE;
    backend::Winding _winding = backend::Winding::COUNTER_CLOCKWISE;
    std::deque<int> _commandGroupStack;
    std::vector<RenderQueue> _renderGroups;

    std::vector<QueuedTriangles> _queuedTriangles;
    std::unique_ptr<V3F_C4B_T2F[]> _verts;
    std::unique_ptr<unsigned short[]> _indices;
    backend::Buffer* _vertexBuffer = nullptr;
    backend::Buffer* _indexBuffer = nullptr;
    TriangleBufferPool _bufferPool;
    std::vector<TriangleBatch> _triangleBatches;
    uint64_t _addedCommands = 0;
    uint32_t _queuedTotalVertexCount = 0;
    uint32_t _queuedTotalIndexCount = 0;
    uint32_t _queuedVertexCount = 0;
    uint32_t _queuedIndexCount = 0;
    uint32_t _filledIndex = 0;
    uint32_t _filledVertex = 0;

    backend::CommandBuffer* _commandBuffer = nullptr;
    backend::RenderPassDescriptor _renderPassDescriptor;
    backend::DepthStencilDescriptor _depthStencilDescriptor;

    uint32_t _drawnBatches = 0;
    uint32_t _drawnVertices = 0;
    GroupCommandManager* _groupCommandManager = nullptr;

    uint32_t _stencilReferenceValue = 0;
    Texture2D* _colorAttachment = nullptr;
    Texture2D* _depthAttachment = nullptr;
    Texture2D* _stencilAttachment = nullptr;
    Color4F _clearColor{0, 0, 0, 1};
    ClearFlag _clearFlag = ClearFlag::NONE;
    RenderTargetFlag _renderTargetFlag = RenderTargetFlag::COLOR;
    Rect _scissorRect;
    bool _scissorTest = false;

    std::deque<SavedState> _stateStack;
    // The clears queued since the last render, owned until it has run them.
    std::vector<std::unique_ptr<CallbackCommand>> _clearCommands;
};

} // namespace kite
