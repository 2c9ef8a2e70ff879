/*
 * Keeps the process's device in a file-local pointer that setInstance replaces. A dying device
 * destroys both caches before its device information, while that information still exists.
 */
#include "renderer/backend/Device.h"

#include "base/RefHolding.h"
#include "renderer/backend/DeviceInfo.h"
#include "renderer/backend/ProgramCache.h"
#include "renderer/backend/ShaderCache.h"

namespace kite::backend {

namespace {
Device* installedDevice = nullptr;
}

Device::~Device()
{
    ProgramCache::destroyInstance();
    ShaderCache::destroyInstance();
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
