/*
 * Prepares a screen capture by turning off the device's framebuffer-only mode, when a device
 * exists.
 */
#include "renderer/CaptureScreenCommand.h"

#include "renderer/backend/Device.h"

namespace kite {

void CaptureScreenCallbackCommand::init(float globalOrder)
{
    if (backend::Device* device = backend::Device::getInstance()) {
        device->setFrameBufferOnly(false);
    }
    _globalOrder = globalOrder;
}

} // namespace kite
