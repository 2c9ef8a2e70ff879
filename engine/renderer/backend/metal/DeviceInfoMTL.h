#pragma once

#include "renderer/backend/DeviceInfo.h"

#include <string>

namespace mtl {
class Device;
}

namespace kite::backend {

// The limits and features of the Metal device, by the newest macOS GPU
// family it supports (-1 when none).
class DeviceInfoMTL : public DeviceInfo {
public:
    explicit DeviceInfoMTL(::mtl::Device* device);

    bool init() override;
    const char* getVendor() const override { return ""; }
    const char* getRenderer() const override { return _deviceName.c_str(); }
    const char* getVersion() const override;
    const char* getExtensions() const override { return ""; }
    bool isFeatureSupported(FeatureType feature) const override;

    int getGPUFamily() const { return _gpuFamily; }

private:
    std::string _deviceName;
    int _gpuFamily = -1;
    bool _isDepth24Stencil8PixelFormatSupported = false;
};

} // namespace kite::backend
