#pragma once

// Opens a test application's window; runs its window session to its end and
// hands the GPU device back, so that the next session of the program starts
// afresh.

#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "metal/CommandBuffer.h"
#include "platform/Application.h"
#include "platform/GLViewImpl.h"
#include "renderer/backend/Device.h"
#include "renderer/backend/metal/DeviceMTL.h"

namespace kite::test {

// A 960 x 640 window the director draws into at 60 frames a second, as
// the application opens it; null when it cannot be made.
inline GLViewImpl* openSessionWindow()
{
    GLViewImpl* view = GLViewImpl::createWithRect("Morvane Scout", Rect(0, 0, 960, 640), 1.0f, true);
    if (!view) {
        return nullptr;
    }
    Director* director = Director::getInstance();
    director->setOpenGLView(view);
    view->setDesignResolutionSize(960, 640, ResolutionPolicy::NO_BORDER);
    director->setAnimationInterval(1.0f / 60);
    return view;
}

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
