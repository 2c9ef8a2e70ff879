#pragma once

// The views' layer tests on the recording device. This program also holds
// tests on the real Metal device, installed once for the whole run, so the
// device found at the start is put back when a test ends.

#include "../../../engine/2d/DrawingStage.h"

#include "renderer/backend/Device.h"

namespace kite::test {

class KeptDevice {
protected:
    KeptDevice() : device_(backend::Device::getInstance())
    {
        if (device_)
            device_->retain();
    }
    ~KeptDevice()
    {
        backend::Device::setInstance(device_);
        if (device_)
            device_->release();
    }
    KeptDevice(const KeptDevice&) = delete;
    KeptDevice& operator=(const KeptDevice&) = delete;

private:
    backend::Device* device_;
};

class ViewStage : private KeptDevice, public DrawingStage {};

} // namespace kite::test
