#pragma once

#include "renderer/backend/Types.h"

namespace kite::backend {

// The GPU's limits and optional features, owned by the device. The limits
// are 0 until init has read them from the GPU.
class DeviceInfo {
public:
    virtual ~DeviceInfo() = default;

    // Reads the limits; false means the GPU is unusable.
    virtual bool init() = 0;
    virtual const char* getVendor() const = 0;
    virtual const char* getRenderer() const = 0;
    virtual const char* getVersion() const = 0;
    virtual const char* getExtensions() const = 0;
    virtual bool isFeatureSupported(FeatureType feature) const = 0;

    int getMaxAttributes() const { return _maxAttributes; }
    int getMaxTextureSize() const { return _maxTextureSize; }
    int getMaxTextureUnits() const { return _maxTextureUnits; }
    int getMaxSamplesAllowed() const { return _maxSamplesAllowed; }

protected:
    int _maxAttributes = 0;
    int _maxTextureSize = 0;
    int _maxTextureUnits = 0;
    int _maxSamplesAllowed = 0;
};

} // namespace kite::backend
