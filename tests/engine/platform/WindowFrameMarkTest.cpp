// The frame marks of a real window: the X server resizes the window, the
// window moves to a screen of twice the density, and the X server resizes
// it again to keep its size in points. Each change asks for a frame by
// itself: the mark is read right before and after the engine handles the
// window library's report. The window shows no text, whose labels mark the
// frame on their own as their glyphs are rasterised again; the resize that
// follows the density keeps the frame's points, so that no node moves and
// the resize's own mark is all there is. Without a display the test runs
// itself again inside xvfb-run.

#include "2d/LayerColor.h"
#include "2d/Scene.h"
#include "base/Director.h"
#include "base/Scheduler.h"
#include "platform/GLFWEventHandler.h"
#include "platform/GLViewImpl.h"

#include "../../support/RunWindowSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

// Last: the X11 headers define macros that clash with other headers.
#include "../../support/VirtualDisplay.h"

using namespace kite;

namespace {

constexpr const char* kFrameMarkSessionVariable = "KITE_WINDOW_FRAME_MARK_SESSION";
constexpr int kOpenedWidth = 480;
constexpr int kOpenedHeight = 320;
constexpr int kResizedWidth = 640;
constexpr int kResizedHeight = 400;
constexpr float kDenserScale = 2.0f;

// A size the window library reported, and the frame mark around the
// engine's handling of it.
struct SeenResize {
    int width = 0;
    int height = 0;
    bool markedBefore = false;
    bool markedAfter = false;
};

std::vector<SeenResize>& seenResizes()
{
    static std::vector<SeenResize> seen;
    return seen;
}

GLFWwindowsizefun& engineSizeHandler()
{
    static GLFWwindowsizefun handler = nullptr;
    return handler;
}

// Stands between the window library and the engine's size handler.
void watchSize(GLFWwindow* window, int width, int height)
{
    const bool before = Director::needsDraw();
    engineSizeHandler()(window, width, height);
    seenResizes().push_back({width, height, before, Director::needsDraw()});
}

bool seen(int width, int height)
{
    for (const SeenResize& resize : seenResizes()) {
        if (resize.width == width && resize.height == height) {
            return true;
        }
    }
    return false;
}

class FrameMarkApplication : public Application {
public:
    bool applicationDidFinishLaunching() override
    {
        _view = GLViewImpl::createWithRect("frame marks", Rect(0, 0, kOpenedWidth, kOpenedHeight), 1.0f, true);
        if (!_view) {
            return false;
        }
        Director* director = Director::getInstance();
        director->setOpenGLView(_view);
        director->setAnimationInterval(1.0f / 60);
        engineSizeHandler() = glfwSetWindowSizeCallback(_view->getWindow(), &watchSize);
        Scene* scene = Scene::create();
        LayerColor* backdrop = LayerColor::create(Color4B(0, 128, 255, 255));
        if (!scene || !backdrop || !engineSizeHandler()) {
            return false;
        }
        scene->addChild(backdrop);
        director->runWithScene(scene);
        director->getScheduler()->schedule([this](float) { frame(); }, this, 0.0f, false, "frame");
        _deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

    bool stillBeforeResize = false;
    bool stillBeforeDensity = false;
    bool markedByDensity = false;
    bool followedDensity = false;

private:
    enum class Step { settling, resizing, followingDensity, done };

    // Each change waits for the frames before it to have drawn: nothing is
    // marked then.
    void frame()
    {
        GLFWwindow* window = _view->getWindow();
        const bool still = !Director::needsDraw();
        switch (_step) {
        case Step::settling:
            if (still) {
                stillBeforeResize = true;
                glfwSetWindowSize(window, kResizedWidth, kResizedHeight);
                _step = Step::resizing;
            }
            break;
        case Step::resizing:
            if (still && seen(kResizedWidth, kResizedHeight)) {
                stillBeforeDensity = true;
                // What the window library reports when the window goes to
                // a monitor of twice the density.
                GLFWEventHandler::onGLFWWindowContentScaleCallback(window, kDenserScale, kDenserScale);
                markedByDensity = Director::needsDraw();
                _step = Step::followingDensity;
            }
            break;
        case Step::followingDensity:
            followedDensity =
                seen(static_cast<int>(kResizedWidth * kDenserScale), static_cast<int>(kResizedHeight * kDenserScale));
            if (followedDensity) {
                _step = Step::done;
            }
            break;
        case Step::done:
            break;
        }
        if (_step == Step::done || std::chrono::steady_clock::now() > _deadline) {
            glfwSetWindowShouldClose(window, GLFW_TRUE);
        }
    }

    GLViewImpl* _view = nullptr;
    Step _step = Step::settling;
    std::chrono::steady_clock::time_point _deadline;
};

TEST(WindowFrameMarkTest, AResizeAndADensityChangeEachMarkTheFrame)
{
    if (!test::inWindowSession(kFrameMarkSessionVariable)) {
        EXPECT_EQ(test::runUnderVirtualDisplay(kFrameMarkSessionVariable, "WindowFrameMarkTest.*"), 0)
            << "the window session under xvfb-run failed";
        return;
    }
    seenResizes().clear();
    FrameMarkApplication application;
    ASSERT_EQ(test::runWindowSession(application), 0);

    ASSERT_TRUE(application.stillBeforeResize);
    ASSERT_TRUE(seen(kResizedWidth, kResizedHeight)) << "the X server resized the window";
    for (const SeenResize& resize : seenResizes()) {
        SCOPED_TRACE(std::to_string(resize.width) + " x " + std::to_string(resize.height));
        EXPECT_FALSE(resize.markedBefore) << "nothing else marked the frame";
        EXPECT_TRUE(resize.markedAfter) << "the resize marks the frame";
    }
    ASSERT_TRUE(application.stillBeforeDensity);
    EXPECT_TRUE(application.markedByDensity) << "the move to a denser screen marks the frame";
    EXPECT_TRUE(application.followedDensity) << "the window took its size at the new density";
}

} // namespace
