#pragma once

// A backend device without a GPU: fixed limits and features, and objects
// that record every call with its arguments in the device's log, so tests
// can check what the engine asks of the backend. Shader sources have the
// reflection a test declares for them (Reflection, in TestShaders.h).

#include "TestCallLog.h"
#include "TestCommandBuffer.h"
#include "TestResources.h"
#include "TestShaders.h"

#include "renderer/backend/Device.h"
#include "renderer/backend/DeviceInfo.h"

#include <map>
#include <set>
#include <string>

namespace kite::test {

class TestDeviceInfo : public backend::DeviceInfo {
public:
    explicit TestDeviceInfo(std::set<backend::FeatureType> features) : _features(std::move(features)) {}

    bool init() override
    {
        _maxAttributes = 31;
        _maxTextureSize = 16384;
        _maxTextureUnits = 16;
        _maxSamplesAllowed = 4;
        return true;
    }
    const char* getVendor() const override { return ""; }
    const char* getRenderer() const override { return "Test GPU"; }
    const char* getVersion() const override { return "family 10005"; }
    const char* getExtensions() const override { return "ext_one ext_two"; }
    bool isFeatureSupported(backend::FeatureType feature) const override
    {
        ++questions;
        return _features.count(feature) != 0;
    }

    mutable int questions = 0;

private:
    std::set<backend::FeatureType> _features;
};

class TestDevice : public backend::Device {
public:
    explicit TestDevice(std::set<backend::FeatureType> features = {})
    {
        auto* info = new TestDeviceInfo(std::move(features));
        info->init();
        _deviceInfo = info;
    }

    TestDeviceInfo* info() const { return static_cast<TestDeviceInfo*>(_deviceInfo); }

    backend::CommandBuffer* newCommandBuffer() override
    {
        calls.record("newCommandBuffer");
        lastCommandBuffer = new TestCommandBuffer(calls);
        return lastCommandBuffer;
    }
    backend::Buffer* newBuffer(std::size_t size, backend::BufferType type, backend::BufferUsage usage) override
    {
        calls.record("newBuffer", size, number(type), number(usage));
        return new TestBuffer(calls, size, type, usage);
    }
    backend::TextureBackend* newTexture(const backend::TextureDescriptor& descriptor) override
    {
        calls.record("newTexture", number(descriptor.textureType), number(descriptor.textureFormat), descriptor.width,
                     descriptor.height);
        switch (descriptor.textureType) {
        case backend::TextureType::TEXTURE_2D:
            return new TestTexture2D(calls, descriptor);
        case backend::TextureType::TEXTURE_CUBE:
            return new TestTextureCube(calls, descriptor);
        }
        return nullptr;
    }
    backend::DepthStencilState* createDepthStencilState(const backend::DepthStencilDescriptor& descriptor) override
    {
        calls.record("createDepthStencilState");
        auto* state = new TestDepthStencilState(descriptor);
        state->autorelease();
        return state;
    }
    backend::BlendState* createBlendState(const backend::BlendDescriptor& descriptor) override
    {
        calls.record("createBlendState", descriptor.blendEnabled);
        auto* state = new TestBlendState(descriptor);
        state->autorelease();
        return state;
    }
    backend::RenderPipeline* newRenderPipeline(const backend::RenderPipelineDescriptor& descriptor) override
    {
        calls.record("newRenderPipeline");
        return new TestRenderPipeline(descriptor);
    }
    void setFrameBufferOnly(bool only) override
    {
        calls.record("setFrameBufferOnly", only);
        frameBufferOnly = only;
    }
    backend::ShaderModule* newShaderModule(backend::ShaderStage stage, const std::string& source) override
    {
        calls.record("newShaderModule", number(stage));
        auto found = reflections.find(source);
        return new TestShaderModule(stage, source, found == reflections.end() ? Reflection{} : found->second);
    }
    backend::Program* newProgram(const std::string& vertexShader, const std::string& fragmentShader) override
    {
        calls.record("newProgram");
        return new TestProgram(vertexShader, fragmentShader);
    }

    CallLog calls;
    // The reflection of each source a test declares; other sources have no
    // uniforms or attributes.
    std::map<std::string, Reflection> reflections;
    bool frameBufferOnly = true;
    // Not owned: the caller of newCommandBuffer owns it.
    TestCommandBuffer* lastCommandBuffer = nullptr;
};

// Installs a test device for the scope and uninstalls it after; the
// device's end takes the program and shader caches with it.
struct InstalledTestDevice {
    explicit InstalledTestDevice(std::set<backend::FeatureType> features = {})
        : device(new TestDevice(std::move(features)))
    {
        backend::Device::setInstance(device);
        device->release();
    }
    ~InstalledTestDevice() { backend::Device::setInstance(nullptr); }
    InstalledTestDevice(const InstalledTestDevice&) = delete;
    InstalledTestDevice& operator=(const InstalledTestDevice&) = delete;

    TestDevice* device;
};

} // namespace kite::test
