#pragma once

#include "base/Ref.h"
#include "renderer/backend/Types.h"

#include <cstddef>
#include <string>

namespace kite::backend {

class Buffer;
class BlendState;
class CommandBuffer;
class DepthStencilState;
class DeviceInfo;
class Program;
class RenderPipeline;
class ShaderModule;
class TextureBackend;
struct BlendDescriptor;
struct DepthStencilDescriptor;
struct RenderPipelineDescriptor;
struct TextureDescriptor;

// The one factory of GPU objects and the holder of the GPU's description.
// The GPU backend installs its device at start-up; until one is installed
// there is no GPU, and the engine runs headless.
//
// Operations named new... return an object with one reference that the
// caller owns; those named create... return it autoreleased.
class Device : public Ref {
public:
    // The installed device, or null when no GPU backend is present.
    static Device* getInstance();
    // Makes device the process's device, taking one reference; the previous
    // one, if any, is released. Null uninstalls.
    static void setInstance(Device* device);

    DeviceInfo* getDeviceInfo() const { return _deviceInfo; }

    virtual CommandBuffer* newCommandBuffer() = 0;
    virtual Buffer* newBuffer(std::size_t size, BufferType type, BufferUsage usage) = 0;
    // A 2D or a cube texture by the descriptor's type; null for other types.
    virtual TextureBackend* newTexture(const TextureDescriptor& descriptor) = 0;
    virtual DepthStencilState* createDepthStencilState(const DepthStencilDescriptor& descriptor) = 0;
    virtual BlendState* createBlendState(const BlendDescriptor& descriptor) = 0;
    virtual RenderPipeline* newRenderPipeline(const RenderPipelineDescriptor& descriptor) = 0;
    // Whether the window's drawable may only be drawn to, or also read back.
    virtual void setFrameBufferOnly(bool frameBufferOnly) = 0;
    // Called only by the shader cache.
    virtual ShaderModule* newShaderModule(ShaderStage stage, const std::string& source) = 0;
    // Called only by the program cache.
    virtual Program* newProgram(const std::string& vertexShader, const std::string& fragmentShader) = 0;

protected:
    Device() = default;
    // Destroys the program and shader caches, whose objects this device
    // made, then deletes the device information.
    ~Device() override;

    // Owned; created and initialised by the concrete device, null when that
    // failed.
    DeviceInfo* _deviceInfo = nullptr;
};

} // namespace kite::backend
