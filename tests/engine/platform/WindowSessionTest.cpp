// One real window session under a virtual X server: the application opens
// its window, paces its frames, takes synthetic pointer input, presents
// frames and ends when the window is asked to close. Without a display the
// test runs itself again inside xvfb-run.

#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerMouse.h"
#include "base/EventListenerTouch.h"
#include "base/EventMouse.h"
#include "base/Scheduler.h"
#include "base/Touch.h"
#include "metal/CommandBuffer.h"
#include "metal/CommandQueue.h"
#include "metal/Device.h"
#include "metal/Drawable.h"
#include "metal/MetalLayer.h"
#include "metal/RenderCommandEncoder.h"
#include "metal/Texture.h"
#include "platform/Application.h"
#include "platform/GLViewImpl.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

// Last: the X11 headers define macros that clash with other headers.
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

extern char** environ;

using namespace kite;

namespace {

constexpr const char* kSessionVariable = "KITE_WINDOW_SESSION";
constexpr int kFrames = 90;
constexpr uint32_t kMarkedRows = 8;

// Sends a pointer event to the window as the X server would deliver it.
void sendPointerEvent(GLFWwindow* window, int type, int x, int y, unsigned button)
{
    Display* display = glfwGetX11Display();
    XEvent event{};
    if (type == MotionNotify) {
        event.xmotion.type = MotionNotify;
        event.xmotion.display = display;
        event.xmotion.window = glfwGetX11Window(window);
        event.xmotion.x = x;
        event.xmotion.y = y;
        event.xmotion.same_screen = True;
    } else {
        event.xbutton.type = type;
        event.xbutton.display = display;
        event.xbutton.window = glfwGetX11Window(window);
        event.xbutton.x = x;
        event.xbutton.y = y;
        event.xbutton.button = button;
        event.xbutton.same_screen = True;
    }
    XSendEvent(display, glfwGetX11Window(window), False, 0, &event);
    XFlush(display);
}

// The window's pixel at (x, y) as the X server shows it, 0xRRGGBB.
unsigned long screenPixel(GLFWwindow* window, int x, int y)
{
    Display* display = glfwGetX11Display();
    XImage* image = XGetImage(display, glfwGetX11Window(window), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) {
        return ~0ul;
    }
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

class SessionApplication : public Application {
public:
    bool applicationDidFinishLaunching() override
    {
        GLViewImpl* view = GLViewImpl::createWithRect("Morvane Scout", Rect(0, 0, 960, 640), 1.0f, true);
        if (!view) {
            return false;
        }
        Director* director = Director::getInstance();
        director->setOpenGLView(view);
        view->setDesignResolutionSize(960, 640, ResolutionPolicy::NO_BORDER);
        director->setAnimationInterval(1.0f / 60);
        _view = view;
        _queue = view->getMetalLayer()->device()->newCommandQueue();
        listenToInput(director->getEventDispatcher());
        director->getScheduler()->schedule([this](float) { frame(); }, this, 0.0f, false, "frame");
        _start = std::chrono::steady_clock::now();
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

    ~SessionApplication() override
    {
        if (_queue) {
            _queue->release();
        }
    }

    int frames = 0;
    std::chrono::steady_clock::duration elapsed{};
    std::vector<std::string> touches;
    std::vector<std::string> mouse;
    unsigned long shownPixel = 0;
    unsigned long topPixel = 0;
    std::string title;
    Size frameSize;
    Size resized;
    Size resizedDrawable;

private:
    void listenToInput(EventDispatcher* dispatcher)
    {
        auto* touch = EventListenerTouchOneByOne::create();
        touch->onTouchBegan = [this](Touch* t, Event*) {
            touches.push_back("began " + std::to_string(t->getID()) + " at " + point(t->getLocationInView()));
            return true;
        };
        touch->onTouchMoved = [this](Touch* t, Event*) { touches.push_back("moved " + point(t->getLocationInView())); };
        touch->onTouchEnded = [this](Touch* t, Event*) { touches.push_back("ended " + std::to_string(t->getID())); };
        dispatcher->addEventListenerWithPriority(touch, 1);
        auto* pointer = EventListenerMouse::create();
        pointer->onMouseDown = [this](EventMouse* e) { mouse.push_back("down " + std::to_string(e->getMouseButton())); };
        pointer->onMouseUp = [this](EventMouse* e) { mouse.push_back("up " + std::to_string(e->getMouseButton())); };
        dispatcher->addEventListenerWithPriority(pointer, 1);
    }

    static std::string point(const Vec2& p)
    {
        return std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y));
    }

    // What the renderer's frame will do: clear the drawable and present it.
    // With a marked top, the top rows are painted red between the clear and
    // the present, to show which way up the frame reaches the window.
    void present(bool markTop)
    {
        mtl::Drawable* drawable = _view->getMetalLayer()->nextDrawable();
        if (!drawable) {
            return;
        }
        mtl::CommandBuffer* clear = _queue->commandBuffer();
        mtl::RenderPassDescriptor pass;
        pass.colorAttachments[0].texture = drawable->texture();
        pass.colorAttachments[0].loadAction = mtl::LoadAction::Clear;
        pass.colorAttachments[0].clearColor = {0.0, 0.5, 1.0, 1.0};
        clear->renderCommandEncoder(pass)->endEncoding();
        clear->commit();
        clear->release();
        if (markTop) {
            const uint32_t width = drawable->texture()->width();
            std::vector<uint8_t> red(width * kMarkedRows * 4);
            for (size_t i = 0; i < red.size(); i += 4) {
                red[i + 2] = 255;
                red[i + 3] = 255;
            }
            drawable->texture()->replaceRegion({0, 0, width, kMarkedRows}, red.data(), width * 4);
        }
        mtl::CommandBuffer* show = _queue->commandBuffer();
        show->presentDrawable(drawable);
        show->commit();
        show->release();
        drawable->release();
    }

    void frame()
    {
        ++frames;
        // Frames reach the window through the GL library's own connection to
        // the server, so the one read back is one of the last few shown:
        // those all look the same.
        present(frames >= 50);
        GLFWwindow* window = _view->getWindow();
        switch (frames) {
        case 10:
            sendPointerEvent(window, MotionNotify, 100, 200, 0);
            sendPointerEvent(window, ButtonPress, 100, 200, Button1);
            break;
        case 11:
            sendPointerEvent(window, MotionNotify, 130, 220, 0);
            break;
        case 12:
            sendPointerEvent(window, ButtonRelease, 130, 220, Button1);
            sendPointerEvent(window, ButtonPress, 130, 220, Button3);
            sendPointerEvent(window, ButtonRelease, 130, 220, Button3);
            break;
        case 60:
            XSync(glfwGetX11Display(), False);
            shownPixel = screenPixel(window, 480, 320);
            topPixel = screenPixel(window, 480, 2);
            title = _view->getViewName();
            frameSize = _view->getFrameSize();
            break;
        case 70:
            glfwSetWindowSize(window, 800, 500);
            break;
        case 80: {
            const mtl::DrawableSize drawable = _view->getMetalLayer()->drawableSize();
            resized = _view->getFrameSize();
            resizedDrawable = Size(static_cast<float>(drawable.width), static_cast<float>(drawable.height));
            break;
        }
        case kFrames:
            elapsed = std::chrono::steady_clock::now() - _start;
            glfwSetWindowShouldClose(window, GLFW_TRUE);
            break;
        default:
            break;
        }
    }

    GLViewImpl* _view = nullptr;
    mtl::CommandQueue* _queue = nullptr;
    std::chrono::steady_clock::time_point _start;
};

// Runs this test program again under xvfb-run with only this test, and
// returns its exit status (-1 when it could not run or timed out).
int runUnderVirtualDisplay()
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<std::string> args = {"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", self,
                                     "--gtest_filter=WindowSessionTest.*"};
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    setenv(kSessionVariable, "1", 1);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "xvfb-run", nullptr, nullptr, argv.data(), environ);
    unsetenv(kSessionVariable);
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGTERM);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(WindowSessionTest, WindowRunsPacedFramesTakesInputAndClosesCleanly)
{
    const char* display = std::getenv("DISPLAY");
    if (!std::getenv(kSessionVariable) && !(display && *display)) {
        EXPECT_EQ(runUnderVirtualDisplay(), 0) << "the window session under xvfb-run failed";
        return;
    }
    int result = -1;
    SessionApplication application;
    {
        AutoreleasePool pool;
        result = application.run();
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(application.title, "Morvane Scout");
    EXPECT_EQ(application.frameSize, Size(960, 640));
    EXPECT_EQ(application.resized, Size(800, 500));
    EXPECT_EQ(application.resizedDrawable, Size(800, 500)) << "the drawable follows the window";
    EXPECT_EQ(application.frames, kFrames);
    // 16 ms a frame at 1/60 s; the first frames may still be settling.
    EXPECT_GE(application.elapsed, std::chrono::milliseconds(16 * (kFrames - 1) * 9 / 10));
    EXPECT_EQ(application.shownPixel, 0x0080FFul) << "the presented frame shows the clear colour";
    EXPECT_EQ(application.topPixel, 0xFF0000ul) << "the drawable's first row is the window's top row";
    EXPECT_EQ(application.touches, (std::vector<std::string>{"began 0 at 100,200", "moved 130,220", "ended 0"}));
    EXPECT_EQ(application.mouse, (std::vector<std::string>{"down 0", "up 0", "down 1", "up 1"}));
}

} // namespace
