/*
 * Launches the program, then repeats frame, window events and paced sleep until the window should
 * close; a failed launch or a missing view returns 1 before the loop.
 */
#include "platform/Application.h"

#include "base/Director.h"
#include "platform/ApplicationHeap.h"
#include "platform/GLView.h"

namespace kite {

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
    // This reference keeps the view alive through the director's purge, since release() is still
    // called on it afterwards.
    view->retain();
    while (!view->windowShouldClose()) {
        _pacer.beginFrame();
        director->mainLoop();
        view->pollEvents();
        _pacer.endFrame(_animationInterval);
    }
    // The last frame entry purges the director and ends the view.
    if (view->isReady()) {
        director->end();
        director->mainLoop();
    }
    view->release();
    return 0;
}

} // namespace kite
