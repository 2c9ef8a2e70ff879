#pragma once

#include "base/Types.h"
#include "renderer/backend/Types.h"

#include <cstdint>

namespace kite {

namespace backend {
class CommandBuffer;
}

// Which buffers a clear resets.
enum class ClearFlag : uint8_t {
    NONE = 0,
    COLOR = 1,
    DEPTH = 2,
    STENCIL = 4,
    ALL = COLOR | DEPTH | STENCIL,
};

// The engine's collector and executor of render commands. The director
// creates one, initialises it once a view exists and drives it every frame:
// beginFrame, the clear, the scene's render, a last render and endFrame.
// Without a GPU device the frame runs with nothing sent to a GPU.
class Renderer {
public:
    Renderer() = default;
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Takes the command buffer for the coming frames from the backend
    // device; without a device the renderer stays headless.
    void init();

    void beginFrame();
    void endFrame();

    // Queues a clear of the buffers named by flags at the given global order.
    void clear(ClearFlag flags, const Color4F& color, float depth, unsigned stencil, float globalOrder);
    ClearFlag getClearFlag() const { return _clearFlags; }
    const Color4F& getClearColor() const { return _clearColor; }
    float getClearDepth() const { return _clearDepth; }
    unsigned getClearStencil() const { return _clearStencil; }

    // Executes what was queued since the last render and empties the queues.
    void render();

    uint32_t getDrawnBatches() const { return _drawnBatches; }
    uint32_t getDrawnVertices() const { return _drawnVertices; }
    void addDrawnBatches(uint32_t count) { _drawnBatches += count; }
    void addDrawnVertices(uint32_t count) { _drawnVertices += count; }
    void clearDrawStats();

    void setDepthTest(bool enabled) { _depthTest = enabled; }
    bool getDepthTest() const { return _depthTest; }
    void setDepthCompareFunction(backend::CompareFunction function) { _depthCompareFunction = function; }
    backend::CompareFunction getDepthCompareFunction() const { return _depthCompareFunction; }

    backend::CommandBuffer* getCommandBuffer() const { return _commandBuffer; }

    // The viewport of the draws that follow, in pixels; cameras set it
    // before they visit.
    void setViewPort(int x, int y, unsigned width, unsigned height)
    {
        _viewport = {x, y, width, height};
    }
    struct Viewport {
        int x = 0;
        int y = 0;
        unsigned width = 0;
        unsigned height = 0;
    };
    const Viewport& getViewport() const { return _viewport; }

private:
    backend::CommandBuffer* _commandBuffer = nullptr;
    uint32_t _drawnBatches = 0;
    uint32_t _drawnVertices = 0;
    bool _depthTest = false;
    backend::CompareFunction _depthCompareFunction = backend::CompareFunction::LESS;
    ClearFlag _clearFlags = ClearFlag::NONE;
    Color4F _clearColor;
    float _clearDepth = 1.0f;
    unsigned _clearStencil = 0;
    Viewport _viewport;
};

} // namespace kite
