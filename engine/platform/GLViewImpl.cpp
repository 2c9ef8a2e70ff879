#include "platform/GLViewImpl.h"

#include "appkit/NativeWindow.h"
#include "appkit/TextEditingView.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventKeyboard.h"
#include "base/EventMouse.h"
#include "base/IMEDispatcher.h"
#include "base/Scheduler.h"
#include "base/StringUtils.h"
#include "console/Log.h"
#include "metal/Device.h"
#include "metal/MetalLayer.h"
#include "platform/Application.h"
#include "platform/Device.h"
#include "platform/GLFWEventHandler.h"
#include "renderer/backend/metal/DeviceMTL.h"

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <new>
#include <unordered_set>

namespace kite {

const char* const GLViewImpl::EVENT_WINDOW_RESIZED = "glview_window_resized";
const char* const GLViewImpl::EVENT_WINDOW_FOCUSED = "glview_window_focused";
const char* const GLViewImpl::EVENT_WINDOW_UNFOCUSED = "glview_window_unfocused";

namespace {

// Xlib's handler of a lost connection: it must not return, or Xlib ends the
// process with exit(). A second thread that finds the loss meanwhile waits
// for the first one's end.
int endOnDisplayLoss(Display* display)
{
    static std::atomic<bool> ending{false};
    if (ending.exchange(true)) {
        for (;;) {
            pause();
        }
    }
    const char* name = display ? DisplayString(display) : "";
    if (Application::DisplayLostHandler handler = Application::displayLostHandler()) {
        handler(name ? name : "");
    }
    _exit(Application::displayLostExitStatus);
}

constexpr Rect kDefaultRect(0, 0, 960, 640);

// The wheel pinch, in design points of each finger's distance from the
// pointer. The views count both fingers' travel at each finger's move, so
// a notch's travel counts 150 points there: one of their 100-point steps
// and never two. The pinch is lifted once the wheel rests that long.
constexpr float kWheelPinchTravel = 37.5f;
constexpr float kWheelPinchSmallestGap = 10.0f;
constexpr float kWheelPinchWidestGap = kWheelPinchSmallestGap + 8.0f * kWheelPinchTravel;
constexpr double kMaxWheelPinchNotches = 4.0;
constexpr float kWheelPinchRestSeconds = 0.4f;
const char* const kWheelPinchRestKey = "wheel pinch rests";

// The densest screen the window follows: four pixels a point already makes
// the default window wider than most screens.
constexpr float kMaxRetinaFactor = 4.0f;

// The retina factor for a content scale that GLFW reports. A scale below 1
// (Xft.dpi under 96) would draw the design smaller than its own size, which
// the desktop never does, and a scale that is no number is none at all.
float retinaFactorOf(float contentScale)
{
    if (!std::isfinite(contentScale)) {
        return 1.0f;
    }
    return std::clamp(contentScale, 1.0f, kMaxRetinaFactor);
}

float monitorRetinaFactor(GLFWmonitor* monitor)
{
    float xscale = 1.0f;
    float yscale = 1.0f;
    if (monitor) {
        glfwGetMonitorContentScale(monitor, &xscale, &yscale);
    }
    return retinaFactorOf(xscale);
}

float windowRetinaFactor(GLFWwindow* window)
{
    float xscale = 1.0f;
    float yscale = 1.0f;
    glfwGetWindowContentScale(window, &xscale, &yscale);
    return retinaFactorOf(xscale);
}

int toPixels(float points, float factor)
{
    return static_cast<int>(std::lround(points * factor));
}

// A full-screen frame: the mode is in pixels, the frame in the monitor's
// points.
Rect monitorFrame(const GLFWvidmode& mode, GLFWmonitor* monitor)
{
    const float factor = monitorRetinaFactor(monitor);
    return Rect(0, 0, static_cast<float>(mode.width) / factor, static_cast<float>(mode.height) / factor);
}

// The keys that edit or leave a focused text control of the window.
struct TextControlKey {
    int glfwKey;
    appkit::Key key;
};
constexpr TextControlKey kTextControlKeys[] = {
    {GLFW_KEY_BACKSPACE, appkit::Key::Backspace},
    {GLFW_KEY_DELETE, appkit::Key::DeleteForward},
    {GLFW_KEY_LEFT, appkit::Key::Left},
    {GLFW_KEY_RIGHT, appkit::Key::Right},
    {GLFW_KEY_HOME, appkit::Key::Home},
    {GLFW_KEY_END, appkit::Key::End},
    {GLFW_KEY_ENTER, appkit::Key::Return},
    {GLFW_KEY_KP_ENTER, appkit::Key::Return},
    {GLFW_KEY_TAB, appkit::Key::Tab},
    {GLFW_KEY_ESCAPE, appkit::Key::Escape},
};

// Held, these step what they move (the waterfall's span, a list's row) at
// the desktop's key-repeat rate; other keys act once however long they are
// held.
bool stepsWhenHeld(EventKeyboard::KeyCode code)
{
    using Code = EventKeyboard::KeyCode;
    switch (code) {
    case Code::KEY_UP:
    case Code::KEY_DOWN:
    case Code::KEY_LEFT:
    case Code::KEY_RIGHT:
    case Code::KEY_PAGE_UP:
    case Code::KEY_PAGE_DOWN:
        return true;
    default:
        return false;
    }
}

// In a field, a held key edits or moves the caret again and again; one that
// ends the editing acts once.
bool repeatsInTextControl(appkit::Key key)
{
    return key != appkit::Key::Return && key != appkit::Key::Tab && key != appkit::Key::Escape;
}

unsigned textControlModifiers(int mods)
{
    return ((mods & GLFW_MOD_SHIFT) ? appkit::kShiftKeyMask : 0u) |
           ((mods & GLFW_MOD_CONTROL) ? appkit::kControlKeyMask : 0u);
}

EventDispatcher* eventDispatcher()
{
    Director* director = Director::getInstance();
    return director ? director->getEventDispatcher() : nullptr;
}

void dispatch(Event& event)
{
    if (EventDispatcher* dispatcher = eventDispatcher()) {
        dispatcher->dispatchEvent(&event);
    }
}

void dispatchCustom(const char* name)
{
    if (EventDispatcher* dispatcher = eventDispatcher()) {
        dispatcher->dispatchCustomEvent(name);
    }
}

// The characters the desktop sends for function keys, which are keys and
// not text.
bool isFunctionKeyCharacter(unsigned int character)
{
    static const std::unordered_set<unsigned int> keys = {0xF700, 0xF701, 0xF702, 0xF703, 0xF728,
                                                          0xF729, 0xF72B, 0xF72C, 0xF72D, 0xF739};
    return keys.count(character) != 0;
}

template <typename Init>
GLViewImpl* makeView(Init&& init)
{
    auto* view = new (std::nothrow) GLViewImpl(true);
    if (view && init(view)) {
        view->autorelease();
        return view;
    }
    if (view) {
        view->release();
    }
    return nullptr;
}

} // namespace

GLViewImpl* GLViewImpl::create(const std::string& viewName, bool resizable)
{
    return makeView([&](GLViewImpl* view) { return view->initWithRect(viewName, kDefaultRect, 1.0f, resizable); });
}

GLViewImpl* GLViewImpl::createWithRect(const std::string& viewName, const Rect& rect, float frameZoomFactor,
                                       bool resizable)
{
    return makeView([&](GLViewImpl* view) { return view->initWithRect(viewName, rect, frameZoomFactor, resizable); });
}

GLViewImpl* GLViewImpl::createWithFullScreen(const std::string& viewName)
{
    return makeView([&](GLViewImpl* view) { return view->initWithFullScreen(viewName); });
}

GLViewImpl* GLViewImpl::createWithFullScreen(const std::string& viewName, const GLFWvidmode& videoMode,
                                             GLFWmonitor* monitor)
{
    return makeView([&](GLViewImpl* view) { return view->initWithFullscreen(viewName, videoMode, monitor); });
}

GLViewImpl::GLViewImpl(bool initGlfw)
{
    _viewName = "kite";
    _keyCodes.rebuild();
    GLFWEventHandler::setGLViewImpl(this);
    if (initGlfw) {
        glfwSetErrorCallback(GLFWEventHandler::onGLFWError);
        glfwInit();
        // Every connection of the process, the window library's and the
        // presenter's alike.
        XSetIOErrorHandler(endOnDisplayLoss);
    }
}

GLViewImpl::~GLViewImpl()
{
    if (_wheelPinchGap > 0.0f) {
        Director::getInstance()->getScheduler()->unschedule(kWheelPinchRestKey, this);
    }
    GLFWEventHandler::setGLViewImpl(nullptr);
    // The layer's surface goes before the window it lives on.
    _nativeWindow.reset();
    glfwTerminate();
}

bool GLViewImpl::initWithRect(const std::string& viewName, const Rect& rect, float frameZoomFactor, bool resizable)
{
    setViewName(viewName);
    _frameZoomFactor = frameZoomFactor;
    _retinaFactor = monitorRetinaFactor(_monitor ? _monitor : glfwGetPrimaryMonitor());
    _isInRetinaMonitor = _retinaFactor > 1.0f;

    const GLContextAttrs attrs = getGLContextAttrs();
    glfwWindowHint(GLFW_RESIZABLE, resizable ? GLFW_TRUE : GLFW_FALSE);
    glfwWindowHint(GLFW_RED_BITS, attrs.redBits);
    glfwWindowHint(GLFW_GREEN_BITS, attrs.greenBits);
    glfwWindowHint(GLFW_BLUE_BITS, attrs.blueBits);
    glfwWindowHint(GLFW_ALPHA_BITS, attrs.alphaBits);
    glfwWindowHint(GLFW_DEPTH_BITS, attrs.depthBits);
    glfwWindowHint(GLFW_STENCIL_BITS, attrs.stencilBits);
    glfwWindowHint(GLFW_SAMPLES, attrs.multisamplingCount);
    glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);

    const int neededWidth = toPixels(rect.size.width, getPixelFactor());
    const int neededHeight = toPixels(rect.size.height, getPixelFactor());
    _mainWindow = glfwCreateWindow(neededWidth, neededHeight, _viewName.c_str(), _monitor, nullptr);
    if (!_mainWindow) {
        std::string message = "Can't create window";
        if (!_glfwError.empty()) {
            message += "\nMore info: \n";
            message += _glfwError;
        }
        showMessageBox(message.c_str(), "Error launch application");
        return false;
    }
    if (!attachMetalLayer()) {
        return false;
    }

    Rect frame = rect;
    int width = 0;
    int height = 0;
    glfwGetWindowSize(_mainWindow, &width, &height);
    if (width != neededWidth) {
        frame.size.width = static_cast<float>(width) / getPixelFactor();
    }
    if (height != neededHeight) {
        frame.size.height = static_cast<float>(height) / getPixelFactor();
    }
    // The window's own monitor decides from here on; the size that follows
    // keeps the frame in points.
    _retinaFactor = windowRetinaFactor(_mainWindow);
    _isInRetinaMonitor = _retinaFactor > 1.0f;

    glfwSetMouseButtonCallback(_mainWindow, GLFWEventHandler::onGLFWMouseCallBack);
    glfwSetCursorPosCallback(_mainWindow, GLFWEventHandler::onGLFWMouseMoveCallBack);
    glfwSetScrollCallback(_mainWindow, GLFWEventHandler::onGLFWMouseScrollCallback);
    glfwSetCharCallback(_mainWindow, GLFWEventHandler::onGLFWCharCallback);
    glfwSetKeyCallback(_mainWindow, GLFWEventHandler::onGLFWKeyCallback);
    glfwSetWindowPosCallback(_mainWindow, GLFWEventHandler::onGLFWWindowPosCallback);
    glfwSetWindowSizeCallback(_mainWindow, GLFWEventHandler::onGLFWWindowSizeFunCallback);
    glfwSetWindowIconifyCallback(_mainWindow, GLFWEventHandler::onGLFWWindowIconifyCallback);
    glfwSetWindowFocusCallback(_mainWindow, GLFWEventHandler::onGLFWWindowFocusCallback);
    glfwSetWindowContentScaleCallback(_mainWindow, GLFWEventHandler::onGLFWWindowContentScaleCallback);
    glfwSetWindowRefreshCallback(_mainWindow, GLFWEventHandler::onGLFWWindowRefreshCallback);

    setFrameSize(frame.size.width, frame.size.height);
    return true;
}

bool GLViewImpl::attachMetalLayer()
{
    int framebufferWidth = 0;
    int framebufferHeight = 0;
    glfwGetFramebufferSize(_mainWindow, &framebufferWidth, &framebufferHeight);

    mtl::Device* device = mtl::createSystemDefaultDevice();
    if (!device) {
        return false;
    }
    _nativeWindow = std::make_unique<appkit::Window>(glfwGetX11Display(), glfwGetX11Window(_mainWindow));
    // The text fields are laid over the frame when it is presented: a change
    // to one needs a frame.
    appkit::TextEditingView::setDisplayChangeHandler(&Director::setNeedsDraw);
    appkit::View* contentView = _nativeWindow->contentView();
    contentView->setWantsLayer(true);
    mtl::MetalLayer* layer = mtl::MetalLayer::make();
    if (!layer) {
        device->release();
        return false;
    }
    layer->setDevice(device);
    device->release();
    layer->setPixelFormat(mtl::PixelFormat::BGRA8Unorm);
    layer->setFramebufferOnly(true);
    layer->setDrawableSize({static_cast<double>(framebufferWidth), static_cast<double>(framebufferHeight)});
    if (!contentView->setLayer(layer)) {
        logError("The window's surface cannot be made; frames are drawn but not shown");
    }
    backend::DeviceMTL::setMetalLayer(layer);
    layer->release();
    return true;
}

bool GLViewImpl::initWithFullScreen(const std::string& viewName)
{
    _monitor = glfwGetPrimaryMonitor();
    if (!_monitor) {
        return false;
    }
    const GLFWvidmode* mode = glfwGetVideoMode(_monitor);
    if (!mode) {
        return false;
    }
    return initWithRect(viewName, monitorFrame(*mode, _monitor), 1.0f, false);
}

bool GLViewImpl::initWithFullscreen(const std::string& viewName, const GLFWvidmode& videoMode, GLFWmonitor* monitor)
{
    _monitor = monitor;
    if (!_monitor) {
        return false;
    }
    glfwWindowHint(GLFW_REFRESH_RATE, videoMode.refreshRate);
    glfwWindowHint(GLFW_RED_BITS, videoMode.redBits);
    glfwWindowHint(GLFW_BLUE_BITS, videoMode.blueBits);
    glfwWindowHint(GLFW_GREEN_BITS, videoMode.greenBits);
    return initWithRect(viewName, monitorFrame(videoMode, _monitor), 1.0f, false);
}

void GLViewImpl::end()
{
    if (_mainWindow) {
        glfwSetWindowShouldClose(_mainWindow, 1);
        _mainWindow = nullptr;
    }
    release();
}

bool GLViewImpl::windowShouldClose()
{
    return !_mainWindow || glfwWindowShouldClose(_mainWindow);
}

void GLViewImpl::pollEvents()
{
    glfwPollEvents();
}

void GLViewImpl::waitEvents(double seconds)
{
    glfwWaitEventsTimeout(seconds);
}

void* GLViewImpl::getCocoaWindow()
{
    return _nativeWindow.get();
}

mtl::MetalLayer* GLViewImpl::getMetalLayer() const
{
    return _nativeWindow ? _nativeWindow->contentView()->layer() : nullptr;
}

void GLViewImpl::setFrameSize(float width, float height)
{
    GLView::setFrameSize(width, height);
    fitWindowToFrame(width, height);
}

void GLViewImpl::fitWindowToFrame(float width, float height)
{
    if (_nativeWindow) {
        // Text controls are placed in frame points, as the engine's views.
        _nativeWindow->contentView()->setFrameSize({width, height});
    }
    updateFrameSize();
}

void GLViewImpl::setFrameZoomFactor(float zoomFactor)
{
    if (std::fabs(_frameZoomFactor - zoomFactor) < std::numeric_limits<float>::epsilon()) {
        return;
    }
    _frameZoomFactor = zoomFactor;
    updateFrameSize();
}

void GLViewImpl::updateFrameSize()
{
    if (_screenSize.width <= 0 || _screenSize.height <= 0 || !_mainWindow) {
        return;
    }
    glfwSetWindowSize(_mainWindow, toPixels(_screenSize.width, getPixelFactor()),
                      toPixels(_screenSize.height, getPixelFactor()));
}

void GLViewImpl::setCursorVisible(bool visible)
{
    if (_mainWindow) {
        glfwSetInputMode(_mainWindow, GLFW_CURSOR, visible ? GLFW_CURSOR_NORMAL : GLFW_CURSOR_HIDDEN);
    }
}

void GLViewImpl::setViewPortInPoints(float x, float y, float w, float h)
{
    applyViewPortInPoints(x, y, w, h, getPixelFactor());
}

void GLViewImpl::setScissorInPoints(float x, float y, float w, float h)
{
    applyScissorInPoints(x, y, w, h, getPixelFactor());
}

Rect GLViewImpl::getScissorRect() const
{
    return scissorRectInPoints(getPixelFactor());
}

void GLViewImpl::setFullscreen()
{
    if (isFullscreen()) {
        return;
    }
    _monitor = glfwGetPrimaryMonitor();
    if (!_monitor) {
        return;
    }
    if (const GLFWvidmode* mode = glfwGetVideoMode(_monitor)) {
        setFullscreen(*mode, _monitor);
    }
}

void GLViewImpl::setFullscreen(const GLFWvidmode& videoMode, GLFWmonitor* monitor)
{
    _monitor = monitor;
    glfwSetWindowMonitor(_mainWindow, _monitor, 0, 0, videoMode.width, videoMode.height, videoMode.refreshRate);
}

void GLViewImpl::setFullscreen(int monitorIndex)
{
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    if (monitorIndex < 0 || monitorIndex >= count || !monitors[monitorIndex]) {
        return;
    }
    if (const GLFWvidmode* mode = glfwGetVideoMode(monitors[monitorIndex])) {
        setFullscreen(*mode, monitors[monitorIndex]);
    }
}

void GLViewImpl::setWindowed(int width, int height)
{
    width = std::max(width, static_cast<int>(std::ceil(_minimumWindowSize.width)));
    height = std::max(height, static_cast<int>(std::ceil(_minimumWindowSize.height)));
    if (!isFullscreen()) {
        setFrameSize(static_cast<float>(width), static_cast<float>(height));
        return;
    }
    const int pixelWidth = toPixels(static_cast<float>(width), getPixelFactor());
    const int pixelHeight = toPixels(static_cast<float>(height), getPixelFactor());
    const GLFWvidmode* mode = glfwGetVideoMode(_monitor);
    int monitorX = 0;
    int monitorY = 0;
    glfwGetMonitorPos(_monitor, &monitorX, &monitorY);
    const int x = mode ? static_cast<int>((mode->width - pixelWidth) * 0.5 + monitorX) : monitorX;
    const int y = mode ? static_cast<int>((mode->height - pixelHeight) * 0.5 + monitorY) : monitorY;
    _monitor = nullptr;
    glfwSetWindowMonitor(_mainWindow, nullptr, x, y, pixelWidth, pixelHeight, GLFW_DONT_CARE);
    glfwSetWindowTitle(_mainWindow, _viewName.c_str());
}

void GLViewImpl::setMinimumWindowSize(int width, int height)
{
    _minimumWindowSize = Size(static_cast<float>(std::max(0, width)), static_cast<float>(std::max(0, height)));
    if (!_mainWindow) {
        return;
    }
    const int limitWidth = width > 0 ? heldWidth(0) : GLFW_DONT_CARE;
    const int limitHeight = height > 0 ? heldHeight(0) : GLFW_DONT_CARE;
    glfwSetWindowSizeLimits(_mainWindow, limitWidth, limitHeight, GLFW_DONT_CARE, GLFW_DONT_CARE);
    int currentWidth = 0;
    int currentHeight = 0;
    glfwGetWindowSize(_mainWindow, &currentWidth, &currentHeight);
    if (!isFullscreen() && (heldWidth(currentWidth) != currentWidth || heldHeight(currentHeight) != currentHeight)) {
        glfwSetWindowSize(_mainWindow, heldWidth(currentWidth), heldHeight(currentHeight));
    }
}

int GLViewImpl::heldWidth(int width) const
{
    return std::max(width, static_cast<int>(std::ceil(_minimumWindowSize.width * getPixelFactor())));
}

int GLViewImpl::heldHeight(int height) const
{
    return std::max(height, static_cast<int>(std::ceil(_minimumWindowSize.height * getPixelFactor())));
}

int GLViewImpl::getMonitorCount() const
{
    int count = 0;
    glfwGetMonitors(&count);
    return count;
}

Size GLViewImpl::getMonitorSize() const
{
    GLFWmonitor* monitor = _monitor;
    if (!monitor && _mainWindow) {
        monitor = glfwGetWindowMonitor(_mainWindow);
    }
    if (!monitor) {
        monitor = glfwGetPrimaryMonitor();
    }
    const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
    return mode ? Size(static_cast<float>(mode->width), static_cast<float>(mode->height)) : Size::ZERO;
}

Vec2 GLViewImpl::cursorInDesignPoints() const
{
    const Rect& vp = _viewPortRect;
    return Vec2((_mouseX - vp.origin.x) / _scaleX, ((vp.origin.y + vp.size.height) - _mouseY) / _scaleY);
}

void GLViewImpl::onGLFWError(int errorID, const char* errorDesc)
{
    if (_mainWindow) {
        _glfwError = StringUtils::format("GLFWError #%d Happen, %s", errorID, errorDesc);
    } else {
        _glfwError += StringUtils::format("GLFWError #%d Happen, %s\n", errorID, errorDesc);
    }
}

bool GLViewImpl::offerTextControlsMouse(int action)
{
    if (!_nativeWindow) {
        return false;
    }
    const appkit::Point location{_mouseX, _screenSize.height - _mouseY};
    if (action == GLFW_PRESS) {
        return _nativeWindow->mouseDown(location);
    }
    return action == GLFW_RELEASE && _nativeWindow->mouseUp(location);
}

void GLViewImpl::handKeyToTextControl(GLFWwindow* window, int key, int action, int mods)
{
    // Only presses and repeats edit; a held Return, Tab or Escape acts once.
    if (action == GLFW_RELEASE || !_nativeWindow) {
        return;
    }
    if (key == GLFW_KEY_V && (mods & GLFW_MOD_CONTROL)) {
        if (const char* pasted = window && action == GLFW_PRESS ? glfwGetClipboardString(window) : nullptr) {
            _nativeWindow->insertText(pasted);
        }
        return;
    }
    for (const TextControlKey& entry : kTextControlKeys) {
        if (entry.glfwKey == key) {
            if (action == GLFW_PRESS || repeatsInTextControl(entry.key)) {
                _nativeWindow->keyDown(entry.key, textControlModifiers(mods));
            }
            break;
        }
    }
}

void GLViewImpl::onGLFWMouseCallBack(GLFWwindow*, int button, int action, int)
{
    if (offerTextControlsMouse(action)) {
        return;
    }
    if (action == GLFW_PRESS) {
        liftWheelPinch();
    }
    if (button == GLFW_MOUSE_BUTTON_LEFT) {
        intptr_t id = 0;
        if (action == GLFW_PRESS) {
            _captured = true;
            if (_viewPortRect.equals(Rect::ZERO) || _viewPortRect.containsPoint(Vec2(_mouseX, _mouseY))) {
                handleTouchesBegin(1, &id, &_mouseX, &_mouseY);
            }
        } else if (action == GLFW_RELEASE && _captured) {
            _captured = false;
            handleTouchesEnd(1, &id, &_mouseX, &_mouseY);
        }
    }
    if (action != GLFW_PRESS && action != GLFW_RELEASE) {
        return;
    }
    EventMouse event(action == GLFW_PRESS ? EventMouse::MouseEventType::MOUSE_DOWN
                                          : EventMouse::MouseEventType::MOUSE_UP);
    const Vec2 cursor = cursorInDesignPoints();
    event.setCursorPosition(cursor.x, cursor.y);
    event.setMouseButton(button);
    dispatch(event);
}

void GLViewImpl::onGLFWMouseMoveCallBack(GLFWwindow* window, double x, double y)
{
    _mouseX = static_cast<float>(x) / getPixelFactor();
    _mouseY = static_cast<float>(y) / getPixelFactor();
    if (_captured) {
        intptr_t id = 0;
        handleTouchesMove(1, &id, &_mouseX, &_mouseY);
    }
    EventMouse event(EventMouse::MouseEventType::MOUSE_MOVE);
    for (int button = GLFW_MOUSE_BUTTON_1; window && button <= GLFW_MOUSE_BUTTON_3; ++button) {
        if (glfwGetMouseButton(window, button) == GLFW_PRESS) {
            event.setMouseButton(button);
            break;
        }
    }
    const Vec2 cursor = cursorInDesignPoints();
    event.setCursorPosition(cursor.x, cursor.y);
    dispatch(event);
}

void GLViewImpl::onGLFWMouseScrollCallback(GLFWwindow*, double x, double y)
{
    EventMouse event(EventMouse::MouseEventType::MOUSE_SCROLL);
    event.setScrollData(static_cast<float>(x), -static_cast<float>(y));
    const Vec2 cursor = cursorInDesignPoints();
    event.setCursorPosition(cursor.x, cursor.y);
    dispatch(event);
    // What takes the wheel first (an open menu or alert over everything, a
    // scroll view under the pointer) ends it there: then nothing pinches.
    if (_controlHeld && !_captured && !event.isStopped()) {
        pinchFromWheel(x, y);
    }
}

void GLViewImpl::pinchFromWheel(double x, double y)
{
    // Shift turns the one wheel of a mouse sideways.
    const bool sideways = _shiftHeld || std::fabs(x) > std::fabs(y);
    const double turn = _shiftHeld && x == 0.0 ? y : sideways ? x : y;
    if (turn == 0.0) {
        return;
    }
    if (_wheelPinchGap > 0.0f && sideways != _wheelPinchSideways) {
        liftWheelPinch();
    }
    // Whole notches step; a touchpad's small turns add up to them.
    if ((turn > 0.0) != (_wheelPinchTurn > 0.0)) {
        _wheelPinchTurn = 0.0;
    }
    _wheelPinchTurn += turn;
    const double notches = std::trunc(_wheelPinchTurn);
    _wheelPinchTurn -= notches;
    const int steps = static_cast<int>(std::min(std::fabs(notches), kMaxWheelPinchNotches));
    for (int i = 0; i < steps; ++i) {
        stepWheelPinch(notches > 0.0, sideways);
    }
    if (_wheelPinchGap > 0.0f) {
        Director::getInstance()->getScheduler()->schedule([this](float) { liftWheelPinch(); }, this, 0.0f, 0,
                                                          kWheelPinchRestSeconds, false, kWheelPinchRestKey);
    }
}

void GLViewImpl::stepWheelPinch(bool apart, bool sideways)
{
    // Apart from the mouse button's touch, which is id 0.
    intptr_t ids[2] = {1, 2};
    float xs[2];
    float ys[2];
    const float next = _wheelPinchGap + (apart ? kWheelPinchTravel : -kWheelPinchTravel);
    if (_wheelPinchGap == 0.0f || next < kWheelPinchSmallestGap || next > kWheelPinchWidestGap) {
        liftWheelPinch();
        _wheelPinchSideways = sideways;
        _wheelPinchCentre = Vec2(_mouseX, _mouseY);
        _wheelPinchGap = apart ? kWheelPinchSmallestGap : kWheelPinchSmallestGap + kWheelPinchTravel;
        placeWheelFingers(_wheelPinchGap, xs, ys);
        handleTouchesBegin(2, ids, xs, ys);
    }
    _wheelPinchGap += apart ? kWheelPinchTravel : -kWheelPinchTravel;
    placeWheelFingers(_wheelPinchGap, xs, ys);
    handleTouchesMove(2, ids, xs, ys);
}

void GLViewImpl::placeWheelFingers(float gap, float xs[2], float ys[2]) const
{
    // Design points to the window's points.
    const Vec2 offset = _wheelPinchSideways ? Vec2(gap * _scaleX, 0.0f) : Vec2(0.0f, gap * _scaleY);
    xs[0] = _wheelPinchCentre.x - offset.x;
    ys[0] = _wheelPinchCentre.y - offset.y;
    xs[1] = _wheelPinchCentre.x + offset.x;
    ys[1] = _wheelPinchCentre.y + offset.y;
}

void GLViewImpl::liftWheelPinch()
{
    if (_wheelPinchGap == 0.0f) {
        return;
    }
    Director::getInstance()->getScheduler()->unschedule(kWheelPinchRestKey, this);
    intptr_t ids[2] = {1, 2};
    float xs[2];
    float ys[2];
    placeWheelFingers(_wheelPinchGap, xs, ys);
    _wheelPinchGap = 0.0f;
    handleTouchesEnd(2, ids, xs, ys);
}

void GLViewImpl::onGLFWKeyCallback(GLFWwindow* window, int key, int, int action, int mods)
{
    // Held modifiers, whoever takes the key: the wheel reads them.
    if (action != GLFW_REPEAT) {
        const bool down = action == GLFW_PRESS;
        if (key == GLFW_KEY_LEFT_CONTROL || key == GLFW_KEY_RIGHT_CONTROL) {
            _controlHeld = down;
        } else if (key == GLFW_KEY_LEFT_SHIFT || key == GLFW_KEY_RIGHT_SHIFT) {
            _shiftHeld = down;
        } else {
            _controlHeld = (mods & GLFW_MOD_CONTROL) != 0;
            _shiftHeld = (mods & GLFW_MOD_SHIFT) != 0;
        }
        if (!_controlHeld) {
            liftWheelPinch();
        }
    }
    const EventKeyboard::KeyCode code = _keyCodes.lookup(key);
    const bool repeat = action == GLFW_REPEAT;
    // A focused field hears a key only when nothing drawn over it (an
    // alert, a menu, a picker) ends the key first: the scene is asked
    // before the field's native control, and the field's box takes what
    // reaches it.
    const bool fieldFocused = _nativeWindow && _nativeWindow->hasActiveResponder();
    bool forTextControl = false;
    if (!repeat || fieldFocused || stepsWhenHeld(code)) {
        EventKeyboard event(code, action != GLFW_RELEASE, repeat);
        dispatch(event);
        forTextControl = event.isForTextControl();
    }
    if (action != GLFW_RELEASE) {
        _keysReachTextControl = forTextControl;
    }
    if (forTextControl) {
        handKeyToTextControl(window, key, action, mods);
        return;
    }
    if (fieldFocused || action == GLFW_RELEASE) {
        return;
    }
    IMEDispatcher* ime = IMEDispatcher::getInstance();
    switch (code) {
    case EventKeyboard::KeyCode::KEY_BACKSPACE:
        ime->dispatchDeleteBackward();
        break;
    case EventKeyboard::KeyCode::KEY_ESCAPE:
    case EventKeyboard::KeyCode::KEY_HOME:
    case EventKeyboard::KeyCode::KEY_DELETE:
    case EventKeyboard::KeyCode::KEY_END:
    case EventKeyboard::KeyCode::KEY_LEFT:
    case EventKeyboard::KeyCode::KEY_RIGHT:
        ime->dispatchControlKey(code);
        break;
    default:
        break;
    }
}

void GLViewImpl::onGLFWCharCallback(GLFWwindow*, unsigned int character)
{
    if (character == 0 || isFunctionKeyCharacter(character)) {
        return;
    }
    // The whole code point, so that characters beyond the first plane
    // arrive intact.
    std::string text;
    if (!StringUtils::UTF32ToUTF8(std::u32string(1, static_cast<char32_t>(character)), text) || text.empty()) {
        return;
    }
    // A character follows its key: where the key went to a layer over the
    // focused field, the character goes nowhere.
    if (_nativeWindow && _nativeWindow->hasActiveResponder()) {
        if (_keysReachTextControl) {
            _nativeWindow->insertText(text);
        }
        return;
    }
    IMEDispatcher::getInstance()->dispatchInsertText(text.c_str(), text.size());
}

void GLViewImpl::onGLFWWindowPosCallback(GLFWwindow*, int, int)
{
    if (Director* director = Director::getInstance()) {
        director->setViewport();
    }
}

// The one mark of a resize: whatever the size in points, the window's
// pixels and its drawable are new, and only a frame fills them.
void GLViewImpl::onGLFWWindowSizeFunCallback(GLFWwindow* window, int width, int height)
{
    Director::setNeedsDraw();
    takeWindowSize(window, width, height);
}

void GLViewImpl::takeWindowSize(GLFWwindow* window, int width, int height)
{
    // An iconified window may report no size at all; that is no resize.
    const bool shown = width > 0 && height > 0;
    if (shown && window && !isFullscreen() && (heldWidth(width) != width || heldHeight(height) != height)) {
        glfwSetWindowSize(window, heldWidth(width), heldHeight(height));
        return;
    }
    const float frameWidth = static_cast<float>(width) / getPixelFactor();
    const float frameHeight = static_cast<float>(height) / getPixelFactor();
    const ResolutionPolicy policy = _resolutionPolicy;
    takeFrameSize(frameWidth, frameHeight);
    fitWindowToFrame(frameWidth, frameHeight);
    // The canvas already is the frame's, under the same policy, so this
    // marks nothing: it lays out the policy's scale and viewport again.
    setDesignResolutionSize(frameWidth, frameHeight, policy);
    if (Director* director = Director::getInstance()) {
        director->setViewport();
    }
    if (mtl::MetalLayer* layer = getMetalLayer(); layer && window) {
        int framebufferWidth = 0;
        int framebufferHeight = 0;
        glfwGetFramebufferSize(window, &framebufferWidth, &framebufferHeight);
        layer->setDrawableSize({static_cast<double>(framebufferWidth), static_cast<double>(framebufferHeight)});
        backend::DeviceMTL::clearCurrentDrawable();
    }
    dispatchCustom(EVENT_WINDOW_RESIZED);
}

void GLViewImpl::onGLFWWindowRefreshCallback(GLFWwindow*)
{
    Director::setNeedsDraw();
}

void GLViewImpl::onGLFWWindowIconifyCallback(GLFWwindow*, int iconified)
{
    Application* application = Application::getInstance();
    if (!application) {
        return;
    }
    if (iconified == GLFW_TRUE) {
        application->applicationDidEnterBackground();
    } else {
        application->applicationWillEnterForeground();
    }
}

void GLViewImpl::onGLFWWindowFocusCallback(GLFWwindow*, int focused)
{
    // A modifier let go in another window sends this one no release.
    if (focused != GLFW_TRUE) {
        _controlHeld = _shiftHeld = false;
        liftWheelPinch();
    }
    dispatchCustom(focused == GLFW_TRUE ? EVENT_WINDOW_FOCUSED : EVENT_WINDOW_UNFOCUSED);
}

void GLViewImpl::onGLFWWindowContentScaleCallback(GLFWwindow*, float xscale, float)
{
    const float factor = retinaFactorOf(xscale);
    if (factor == _retinaFactor) {
        return;
    }
    // The one mark of a density change: the frame is drawn at the new
    // density, however the window's size follows.
    Director::setNeedsDraw();
    _retinaFactor = factor;
    _isInRetinaMonitor = _retinaFactor > 1.0f;
    if (!_mainWindow) {
        if (Director* director = Director::getInstance()) {
            director->setViewport();
        }
    } else if (isFullscreen()) {
        // The screen keeps its pixels; the frame is fewer or more points.
        int width = 0;
        int height = 0;
        glfwGetWindowSize(_mainWindow, &width, &height);
        takeWindowSize(_mainWindow, width, height);
    } else {
        // The window takes the frame's size at the new density, within the
        // minimum at that density; its size callback then resizes the
        // drawable and the viewport.
        setMinimumWindowSize(static_cast<int>(_minimumWindowSize.width), static_cast<int>(_minimumWindowSize.height));
        updateFrameSize();
    }
    densityChanged();
}

} // namespace kite
