#pragma once

// Runs an application's window session to its end and hands the GPU device
// back, so that the next session of the program starts afresh.

#include "base/AutoreleasePool.h"
#include "metal/CommandBuffer.h"
#include "platform/Application.h"
#include "renderer/backend/Device.h"
#include "renderer/backend/metal/DeviceMTL.h"

namespace kite::test {

// The run's result: 0 when the window opened and closed cleanly.
inline int runWindowSession(Application& application)
{
    int result = -1;
    {
        AutoreleasePool pool;
        result = application.run();
    }
    mtl::waitForAllCommandBuffers();
    backend::DeviceMTL::clearCurrentDrawable();
    backend::Device::setInstance(nullptr);
    return result;
}

} // namespace kite::test
