#pragma once

// A backend device without a GPU: fixed limits and features, and a command
// buffer that logs its frames, for the tests of what drives the backend.

#include "renderer/backend/CommandBuffer.h"
#include "renderer/backend/Device.h"
#include "renderer/backend/DeviceInfo.h"

#include <set>
#include <string>
#include <vector>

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

class TestCommandBuffer : public backend::CommandBuffer {
public:
    explicit TestCommandBuffer(std::vector<std::string>* log) : _log(log) {}
    void beginFrame() override { _log->push_back("begin frame"); }
    void endFrame() override { _log->push_back("end frame"); }

private:
    std::vector<std::string>* _log;
};

class TestDevice : public backend::Device {
public:
    explicit TestDevice(std::set<backend::FeatureType> features)
    {
        auto* info = new TestDeviceInfo(std::move(features));
        info->init();
        _deviceInfo = info;
    }

    TestDeviceInfo* info() const { return static_cast<TestDeviceInfo*>(_deviceInfo); }

    backend::CommandBuffer* newCommandBuffer() override { return new TestCommandBuffer(&frames); }
    void setFrameBufferOnly(bool only) override { frameBufferOnly = only; }

    std::vector<std::string> frames;
    bool frameBufferOnly = true;
};

// Installs a test device for the scope and uninstalls it after.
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
