#pragma once

#include "renderer/backend/Device.h"

namespace mtl {
class CommandQueue;
class Device;
class Drawable;
class MetalLayer;
} // namespace mtl

namespace kite::backend {

// The backend device over the window layer's Metal device and one command
// queue. It also tracks the drawable the current frame renders into.
class DeviceMTL : public Device {
public:
    // The window's layer, set by its view before the device is first used.
    // The first layer set also installs the device (Device::getInstance),
    // which takes its Metal device from the layer.
    static void setMetalLayer(::mtl::MetalLayer* layer);
    static ::mtl::MetalLayer* getMetalLayer();
    // The frame's drawable, taken from the layer on first ask; null without
    // a layer or with an empty drawable size.
    static ::mtl::Drawable* currentDrawable();
    // Forgets the drawable: the next frame (or size) takes a new one.
    static void clearCurrentDrawable();
    // The queue of the device made so far; null before.
    static ::mtl::CommandQueue* getCommandQueue();

    DeviceMTL();
    ~DeviceMTL() override;

    CommandBuffer* newCommandBuffer() override;
    Buffer* newBuffer(std::size_t size, BufferType type, BufferUsage usage) override;
    TextureBackend* newTexture(const TextureDescriptor& descriptor) override;
    DepthStencilState* createDepthStencilState(const DepthStencilDescriptor& descriptor) override;
    BlendState* createBlendState(const BlendDescriptor& descriptor) override;
    RenderPipeline* newRenderPipeline(const RenderPipelineDescriptor& descriptor) override;
    void setFrameBufferOnly(bool frameBufferOnly) override;
    ShaderModule* newShaderModule(ShaderStage stage, const std::string& source) override;
    Program* newProgram(const std::string& vertexShader, const std::string& fragmentShader) override;

    ::mtl::Device* getMTLDevice() const { return _mtlDevice; }
    ::mtl::CommandQueue* getMTLCommandQueue() const { return _mtlCommandQueue; }

private:
    ::mtl::Device* _mtlDevice = nullptr;
    ::mtl::CommandQueue* _mtlCommandQueue = nullptr;
};

} // namespace kite::backend
