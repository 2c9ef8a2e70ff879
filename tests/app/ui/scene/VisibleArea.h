#pragma once

#include "base/Director.h"
#include "platform/GLView.h"

// Gives the director a visible area for a scope: a view without a window,
// installed on construction; on destruction the director is ended, which
// ends the view and leaves a fresh director for the next test.
class VisibleArea {
public:
    VisibleArea(float width, float height)
    {
        auto* view = new WindowlessView;
        view->setFrameSize(width, height);
        kite::Director::getInstance()->setOpenGLView(view);
        view->release();
    }
    ~VisibleArea()
    {
        kite::Director* director = kite::Director::getInstance();
        director->end();
        director->mainLoop();
    }
    VisibleArea(const VisibleArea&) = delete;
    VisibleArea& operator=(const VisibleArea&) = delete;

private:
    class WindowlessView : public kite::GLView {
    public:
        void end() override { release(); }
        bool isReady() override { return true; }
        void swapBuffers() override {}
        void setIMEKeyboardState(bool) override {}
        void* getCocoaWindow() override { return nullptr; }
        void* getNSGLContext() override { return nullptr; }
    };
};
