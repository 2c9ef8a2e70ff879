#include "renderer/Renderer.h"

#include "renderer/backend/CommandBuffer.h"
#include "renderer/backend/Device.h"

namespace kite {

Renderer::~Renderer()
{
    if (_commandBuffer) {
        _commandBuffer->release();
    }
}

void Renderer::init()
{
    if (_commandBuffer) {
        return;
    }
    if (backend::Device* device = backend::Device::getInstance()) {
        _commandBuffer = device->newCommandBuffer();
    }
}

void Renderer::beginFrame()
{
    if (_commandBuffer) {
        _commandBuffer->beginFrame();
    }
}

void Renderer::endFrame()
{
    if (_commandBuffer) {
        _commandBuffer->endFrame();
    }
}

void Renderer::clear(ClearFlag flags, const Color4F& color, float depth, unsigned stencil, float)
{
    _clearFlags = flags;
    if (static_cast<uint8_t>(flags) & static_cast<uint8_t>(ClearFlag::COLOR)) {
        _clearColor = color;
    }
    if (static_cast<uint8_t>(flags) & static_cast<uint8_t>(ClearFlag::DEPTH)) {
        _clearDepth = depth;
    }
    if (static_cast<uint8_t>(flags) & static_cast<uint8_t>(ClearFlag::STENCIL)) {
        _clearStencil = stencil;
    }
}

void Renderer::render()
{
    // No render command kinds exist yet, so nothing is ever queued.
}

void Renderer::clearDrawStats()
{
    _drawnBatches = 0;
    _drawnVertices = 0;
}

} // namespace kite
