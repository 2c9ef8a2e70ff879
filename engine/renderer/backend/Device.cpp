#include "renderer/backend/Device.h"

#include "base/RefHolding.h"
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
    assignRetained(installedDevice, device);
}

} // namespace kite::backend
