#include "platform/Application.h"

#include "base/Director.h"
#include "metal/CommandBuffer.h"
#include "metal/MetalLayer.h"
#include "platform/ApplicationHeap.h"
#include "platform/GLView.h"
#include "renderer/backend/metal/DeviceMTL.h"

#include <atomic>

namespace kite {

namespace {

// Set from a signal handler, so lock-free: a store that takes no lock.
std::atomic<bool> closeRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// The window's layer waits there for the pacer's deadline before it shows
// a frame; null clears the wait. Set at every pass, as the view may make a
// new layer.
void setPresentWait(mtl::MetalLayer::PresentWait wait)
{
    if (mtl::MetalLayer* layer = backend::DeviceMTL::getMetalLayer()) {
        layer->setPresentWait(std::move(wait));
    }
}

// Every pass, drawn or not: the frames whose drawing has ended complete,
// and the window gets the last one even when no pass draws after it.
void finishDrawnFrames()
{
    mtl::serviceCompletedCommandBuffers();
    if (mtl::MetalLayer* layer = backend::DeviceMTL::getMetalLayer()) {
        layer->showDrawnFrame();
    }
}

std::atomic<Application::DisplayLostHandler> displayLost{nullptr};

} // namespace

void Application::setDisplayLostHandler(DisplayLostHandler handler)
{
    displayLost.store(handler);
}

Application::DisplayLostHandler Application::displayLostHandler()
{
    return displayLost.load();
}

void Application::requestClose()
{
    closeRequested.store(true);
}

bool Application::isCloseRequested()
{
    return closeRequested.load();
}

int Application::run()
{
    keepFreedHeap();
    initContextAttributes();
    if (!applicationDidFinishLaunching()) {
        return 1;
    }
    Director* director = Director::getInstance();
    GLView* view = director->getOpenGLView();
    if (!view) {
        return 1;
    }
    view->retain();
    while (!view->windowShouldClose() && !isCloseRequested()) {
        _pacer.beginFrame();
        setPresentWait([this] { _pacer.waitForPresent(_animationInterval); });
        director->mainLoop();
        finishDrawnFrames();
        if (director->isValid()) {
            // The next pass takes the window's events as it starts, before
            // its updates: taking them here too, before the sleep, would
            // only ask the X server twice a pass.
            _pacer.endFrame(_animationInterval);
        } else {
            // Nothing is drawn (a minimised window): the loop wakes for the
            // window's events, or to see a close request, not every frame.
            view->waitEvents(undrawnWaitSeconds);
        }
    }
    setPresentWait(nullptr);
    // Answered: a later run starts without it.
    closeRequested.store(false);
    // The last frame entry purges the director and ends the view.
    if (view->isReady()) {
        director->end();
        director->mainLoop();
    }
    view->release();
    return 0;
}

} // namespace kite
