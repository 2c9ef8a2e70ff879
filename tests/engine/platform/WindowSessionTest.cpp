// One real window session under a virtual X server: the application opens
// its window, paces its frames, takes synthetic pointer input, draws its
// frames through the rendering backend, which presents them, and ends when
// the window is asked to close. Without a display the test runs itself
// again inside xvfb-run.

#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerMouse.h"
#include "base/EventListenerTouch.h"
#include "base/EventMouse.h"
#include "base/Scheduler.h"
#include "base/Touch.h"
#include "metal/CommandBuffer.h"
#include "metal/MetalLayer.h"
#include "platform/Application.h"
#include "platform/GLViewImpl.h"
#include "renderer/CallbackCommand.h"
#include "renderer/Renderer.h"
#include "renderer/backend/Buffer.h"
#include "renderer/backend/BuiltinShaders.h"
#include "renderer/backend/CommandBuffer.h"
#include "renderer/backend/Device.h"
#include "renderer/backend/Program.h"
#include "renderer/backend/ProgramState.h"
#include "renderer/backend/RenderPassDescriptor.h"
#include "renderer/backend/RenderPipeline.h"
#include "renderer/backend/VertexLayout.h"
#include "renderer/backend/metal/DeviceMTL.h"

#include "../../support/RunWindowSession.h"
#include "../../support/SavePNG.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

// Last: the X11 headers define macros that clash with other headers.
#include "../../support/VirtualDisplay.h"

using namespace kite;

namespace {

constexpr const char* kSessionVariable = "KITE_WINDOW_SESSION";
constexpr int kFrames = 90;
constexpr uint32_t kMarkedRows = 8;
constexpr int kCapturedFrame = 60;
// The pass's clear colour and the band's, as the X server shows them.
constexpr unsigned long kShownClear = 0x0080FF;
constexpr unsigned long kShownBand = 0xFF0000;
// How long the frames already presented may take to reach the server on a
// loaded machine.
constexpr std::chrono::seconds kShownBound{20};
constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr float kRed[4] = {1, 0, 0, 1};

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

// The minimum size in the window's size hints, which a window manager holds
// a person's resize at; zero when the window sets none.
Size windowManagerMinimum(GLFWwindow* window)
{
    XSizeHints hints{};
    long supplied = 0;
    if (!XGetWMNormalHints(glfwGetX11Display(), glfwGetX11Window(window), &hints, &supplied) ||
        !(hints.flags & PMinSize)) {
        return Size(0, 0);
    }
    return Size(static_cast<float>(hints.min_width), static_cast<float>(hints.min_height));
}

class SessionApplication : public Application {
public:
    bool applicationDidFinishLaunching() override
    {
        GLViewImpl* view = test::openSessionWindow();
        if (!view) {
            return false;
        }
        Director* director = Director::getInstance();
        _view = view;
        if (!prepareBand()) {
            return false;
        }
        listenToInput(director->getEventDispatcher());
        director->getScheduler()->schedule([this](float) { frame(); }, this, 0.0f, false, "frame");
        _start = std::chrono::steady_clock::now();
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

    ~SessionApplication() override { releaseDrawing(); }

    // The band's objects; the device's caches go with the device.
    void releaseDrawing()
    {
        for (Ref* object : {static_cast<Ref*>(_band), static_cast<Ref*>(_pipeline), static_cast<Ref*>(_state)}) {
            if (object) {
                object->release();
            }
        }
        _band = nullptr;
        _pipeline = nullptr;
        _state = nullptr;
    }

    int frames = 0;
    std::chrono::steady_clock::duration elapsed{};
    std::vector<std::string> touches;
    std::vector<std::string> mouse;
    std::vector<unsigned char> captured;
    size_t capturedWidth = 0;
    size_t capturedHeight = 0;
    unsigned long shownPixel = 0;
    unsigned long topPixel = 0;
    std::string title;
    Size frameSize;
    Size resized;
    Size resizedDrawable;
    // The minimum size the window tells a window manager, and the size a
    // request below it came to.
    Size minimumHint;
    Size held;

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
        pointer->onMouseDown = [this](EventMouse* e) {
            mouse.push_back("down " + std::to_string(e->getMouseButton()));
        };
        pointer->onMouseUp = [this](EventMouse* e) { mouse.push_back("up " + std::to_string(e->getMouseButton())); };
        dispatcher->addEventListenerWithPriority(pointer, 1);
    }

    static std::string point(const Vec2& p)
    {
        return std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y));
    }

    // The red band over the drawable's top rows: a built-in program's
    // pipeline and a vertex buffer refilled for the drawable's height.
    bool prepareBand()
    {
        backend::Device* device = backend::Device::getInstance();
        if (!device) {
            return false;
        }
        _state = new backend::ProgramState(backend::BuiltinShaders::uniformColorVertex,
                                           backend::BuiltinShaders::uniformColorFragment);
        _state->setUniform(_state->getUniformLocation("u_MVPMatrix"), kIdentity, sizeof kIdentity);
        _state->setUniform(_state->getUniformLocation("u_color"), kRed, sizeof kRed);
        const backend::AttributeBindInfoMap attributes = _state->getProgram()->getActiveAttributes();
        backend::VertexLayout layout;
        layout.setAttribute("a_position", static_cast<uint32_t>(attributes.at("a_position").location),
                            backend::VertexFormat::FLOAT2, 0, false);
        layout.setLayout(2 * sizeof(float));
        backend::RenderPipelineDescriptor descriptor;
        descriptor.programState = _state;
        descriptor.vertexLayouts = std::make_shared<std::vector<backend::VertexLayout>>(1, layout);
        _pipeline = device->newRenderPipeline(descriptor);
        _band = device->newBuffer(sizeof(float) * 8, backend::BufferType::VERTEX, backend::BufferUsage::DYNAMIC);
        return _pipeline && _band;
    }

    // Draws into the frame the director has begun, which presents it when
    // the frame ends: the clear colour with, once marked, a red band over
    // the top rows, to show which way up the frame reaches the window.
    void draw(bool markTop)
    {
        backend::CommandBuffer* commands = Director::getInstance()->getRenderer()->getCommandBuffer();
        const mtl::DrawableSize size = _view->getMetalLayer()->drawableSize();
        const auto width = static_cast<uint32_t>(size.width);
        const auto height = static_cast<uint32_t>(size.height);
        if (!commands || width == 0 || height == 0) {
            return;
        }
        backend::RenderPassDescriptor pass;
        pass.needClearColor = true;
        pass.clearColorValue = {0.0f, 0.5f, 1.0f, 1.0f};
        commands->beginRenderPass(pass);
        commands->setViewport(0, 0, width, height);
        commands->setScissorRect(false, 0, 0, 0, 0);
        if (markTop) {
            const float bottom = 1.0f - 2.0f * static_cast<float>(kMarkedRows) / static_cast<float>(height);
            const float band[] = {-1, 1, -1, bottom, 1, 1, 1, bottom};
            _band->updateData(band, sizeof band);
            commands->setRenderPipeline(_pipeline);
            commands->setVertexBuffer(0, _band);
            commands->setProgramState(_state);
            commands->drawArrays(backend::PrimitiveType::TRIANGLE_STRIP, 0, 4);
        }
        commands->endRenderPass();
        if (frames == kCapturedFrame) {
            backend::Device::getInstance()->setFrameBufferOnly(false);
            commands->captureScreen([this](const unsigned char* pixels, size_t width, size_t height) {
                if (pixels) {
                    captured.assign(pixels, pixels + width * height * 4);
                    capturedWidth = width;
                    capturedHeight = height;
                }
            });
        }
    }

    void frame()
    {
        ++frames;
        // Drawing of its own outside the scene graph asks for its frame.
        Director::setNeedsDraw();
        // Frames reach the window through the GL library's own connection to
        // the server, so the one read back is one of the last few shown:
        // those all look the same. The pass is queued with the frame's
        // commands so it runs after the director's clear, not before it.
        const bool markTop = frames >= 50;
        _drawCommand.init(1.0f);
        _drawCommand.func = [this, markTop] { draw(markTop); };
        Director::getInstance()->getRenderer()->addCommand(&_drawCommand);
        GLFWwindow* window = _view->getWindow();
        switch (frames) {
        case 10:
            test::sendPointerEvent(window, MotionNotify, 100, 200, 0);
            test::sendPointerEvent(window, ButtonPress, 100, 200, Button1);
            break;
        case 11:
            test::sendPointerEvent(window, MotionNotify, 130, 220, 0);
            break;
        case 12:
            test::sendPointerEvent(window, ButtonRelease, 130, 220, Button1);
            test::sendPointerEvent(window, ButtonPress, 130, 220, Button3);
            test::sendPointerEvent(window, ButtonRelease, 130, 220, Button3);
            break;
        case kCapturedFrame: {
            // The server shows them once it has taken the GL library's
            // requests, which a loaded machine delays: look until they show.
            const auto deadline = std::chrono::steady_clock::now() + kShownBound;
            do {
                XSync(glfwGetX11Display(), False);
                shownPixel = screenPixel(window, 480, 320);
                topPixel = screenPixel(window, 480, 2);
            } while ((shownPixel != kShownClear || topPixel != kShownBand) &&
                     std::chrono::steady_clock::now() < deadline);
            title = _view->getViewName();
            frameSize = _view->getFrameSize();
            break;
        }
        case 70:
            glfwSetWindowSize(window, 800, 500);
            break;
        case 80: {
            const mtl::DrawableSize drawable = _view->getMetalLayer()->drawableSize();
            resized = _view->getFrameSize();
            resizedDrawable = Size(static_cast<float>(drawable.width), static_cast<float>(drawable.height));
            _view->setMinimumWindowSize(640, 400);
            glfwSetWindowSize(window, 300, 200);
            break;
        }
        case kFrames - 1:
            minimumHint = windowManagerMinimum(window);
            held = _view->getFrameSize();
            break;
        case kFrames:
            elapsed = std::chrono::steady_clock::now() - _start;
            glfwSetWindowShouldClose(window, GLFW_TRUE);
            break;
        default:
            break;
        }
    }

    GLViewImpl* _view = nullptr;
    backend::ProgramState* _state = nullptr;
    backend::RenderPipeline* _pipeline = nullptr;
    backend::Buffer* _band = nullptr;
    CallbackCommand _drawCommand;
    std::chrono::steady_clock::time_point _start;
};

TEST(WindowSessionTest, WindowRunsPacedFramesTakesInputAndClosesCleanly)
{
    if (!test::inWindowSession(kSessionVariable)) {
        EXPECT_EQ(test::runUnderVirtualDisplay(kSessionVariable, "WindowSessionTest.*"), 0)
            << "the window session under xvfb-run failed";
        return;
    }
    int result = -1;
    SessionApplication application;
    {
        AutoreleasePool pool;
        result = application.run();
    }
    application.releaseDrawing();
    mtl::waitForAllCommandBuffers();
    backend::DeviceMTL::clearCurrentDrawable();
    backend::Device::setInstance(nullptr);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(application.title, "Morvane Scout");
    EXPECT_EQ(application.frameSize, Size(960, 640));
    EXPECT_EQ(application.resized, Size(800, 500));
    EXPECT_EQ(application.resizedDrawable, Size(800, 500)) << "the drawable follows the window";
    EXPECT_EQ(application.minimumHint, Size(640, 400));
    EXPECT_EQ(application.held, Size(640, 400)) << "a resize below the minimum is held at it";
    EXPECT_EQ(application.frames, kFrames);
    // 16 ms a frame at 1/60 s; the first frames may still be settling.
    EXPECT_GE(application.elapsed, std::chrono::milliseconds(16 * (kFrames - 1) * 9 / 10));
    ASSERT_EQ(application.capturedWidth, 960U);
    ASSERT_EQ(application.capturedHeight, 640U);
    test::savePNG("window_session_frame", application.captured.data(), 960, 640);
    const auto rgbAt = [&](size_t x, size_t y) {
        const unsigned char* p = &application.captured[(y * 960 + x) * 4];
        return (static_cast<unsigned long>(p[0]) << 16) | (static_cast<unsigned long>(p[1]) << 8) | p[2];
    };
    EXPECT_EQ(rgbAt(480, kMarkedRows - 1), 0xFF0000ul) << "the band's last row";
    EXPECT_EQ(rgbAt(480, kMarkedRows), 0x0080FFul) << "the first row below the band";
    EXPECT_EQ(application.shownPixel, kShownClear) << "the presented frame shows the pass's clear colour";
    EXPECT_EQ(application.topPixel, kShownBand) << "the band drawn at the drawable's top is the window's top";
    EXPECT_EQ(application.touches, (std::vector<std::string>{"began 0 at 100,200", "moved 130,220", "ended 0"}));
    EXPECT_EQ(application.mouse, (std::vector<std::string>{"down 0", "up 0", "down 1", "up 1"}));
}

} // namespace
