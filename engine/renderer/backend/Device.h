#pragma once

#include "base/Ref.h"

namespace kite::backend {

class CommandBuffer;
class DeviceInfo;

// The one factory of GPU objects and the holder of the GPU's description.
// The GPU backend installs its device at start-up; until one is installed
// there is no GPU, and the engine runs headless.
class Device : public Ref {
public:
    // The installed device, or null when no GPU backend is present.
    static Device* getInstance();
    // Makes device the process's device, taking one reference; the previous
    // one, if any, is released. Null uninstalls.
    static void setInstance(Device* device);

    DeviceInfo* getDeviceInfo() const { return _deviceInfo; }

    // A command buffer with one reference, which the caller owns.
    virtual CommandBuffer* newCommandBuffer() = 0;
    // Whether the window's drawable may only be drawn to, or also read back.
    virtual void setFrameBufferOnly(bool frameBufferOnly) = 0;

protected:
    Device() = default;
    // Deletes the device information.
    ~Device() override;

    // Owned; created and initialised by the concrete device, null when that
    // failed.
    DeviceInfo* _deviceInfo = nullptr;
};

} // namespace kite::backend
