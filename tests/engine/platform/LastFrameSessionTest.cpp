// The window shows the last frame drawn even when nothing is drawn after
// it: with a rasteriser on the processor a frame is shown once its drawing
// ends, which the run loop looks for at every pass, drawn or not.

#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/Scheduler.h"
#include "platform/Application.h"
#include "platform/GLViewImpl.h"

#include "../../support/RunWindowSession.h"

#include <gtest/gtest.h>

// Last: the X11 headers define macros that clash with other headers.
#include "../../support/VirtualDisplay.h"

using namespace kite;

namespace {

constexpr const char* kLastFrameSession = "KITE_LAST_FRAME_SESSION";
// Passes that ask for a frame, then the most passes spent looking for the
// last one on screen (about ten seconds at 60 a second).
constexpr int kDrawnPasses = 10;
constexpr int kLookingPasses = 600;
// Frames alternate between the two clear colours, so the frame before the
// last never looks like the last.
constexpr unsigned long kEvenColour = 0xFF0000;
constexpr unsigned long kOddColour = 0x0000FF;

unsigned long shownPixel(GLFWwindow* window)
{
    Display* display = glfwGetX11Display();
    XSync(display, False);
    XImage* image = XGetImage(display, glfwGetX11Window(window), 480, 320, 1, 1, AllPlanes, ZPixmap);
    if (!image) {
        return ~0ul;
    }
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

class LastFrameApplication : public Application {
public:
    bool applicationDidFinishLaunching() override
    {
        view_ = test::openSessionWindow();
        if (!view_) {
            return false;
        }
        Director* director = Director::getInstance();
        director->getEventDispatcher()->addCustomEventListener(Director::EVENT_BEFORE_DRAW, [this](EventCustom*) {
            ++draws;
            const bool even = draws % 2 == 0;
            Director::getInstance()->setClearColor(even ? Color4F(1, 0, 0, 1) : Color4F(0, 0, 1, 1));
        });
        director->getScheduler()->schedule([this](float) { pass(); }, this, 0.0f, false, "pass");
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

    unsigned long lastDrawnColour() const { return draws % 2 == 0 ? kEvenColour : kOddColour; }

    int draws = 0;
    unsigned long shown = 0;

private:
    void pass()
    {
        ++passes_;
        if (passes_ <= kDrawnPasses) {
            Director::setNeedsDraw();
            return;
        }
        shown = shownPixel(view_->getWindow());
        if (shown == lastDrawnColour() || passes_ > kDrawnPasses + kLookingPasses) {
            glfwSetWindowShouldClose(view_->getWindow(), GLFW_TRUE);
        }
    }

    GLViewImpl* view_ = nullptr;
    int passes_ = 0;
};

TEST(LastFrameSessionTest, TheLastFrameDrawnReachesTheWindowWithNoFrameAfterIt)
{
    if (!test::inWindowSession(kLastFrameSession)) {
        EXPECT_EQ(test::runUnderVirtualDisplay(kLastFrameSession, "LastFrameSessionTest.*"), 0)
            << "the window session under xvfb-run failed";
        return;
    }
    LastFrameApplication application;
    EXPECT_EQ(test::runWindowSession(application), 0);
    EXPECT_GE(application.draws, 2);
    EXPECT_EQ(application.shown, application.lastDrawnColour()) << "after " << application.draws << " frames drawn";
}

} // namespace
