#include "renderer/backend/Device.h"

#include "renderer/backend/DeviceInfo.h"

namespace kite::backend {

namespace {
Device* installedDevice = nullptr;
}

Device::~Device()
{
    delete _deviceInfo;
}

Device* Device::getInstance()
{
    return installedDevice;
}

void Device::setInstance(Device* device)
{
    if (device == installedDevice) {
        return;
    }
    if (device) {
        device->retain();
    }
    if (installedDevice) {
        installedDevice->release();
    }
    installedDevice = device;
}

} // namespace kite::backend
