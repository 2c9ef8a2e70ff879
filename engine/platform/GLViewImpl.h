#pragma once

#include "platform/GLView.h"
#include "platform/GLViewKeyCodes.h"

#include <memory>
#include <string>

struct GLFWwindow;
struct GLFWmonitor;
struct GLFWvidmode;

namespace appkit {
class Window;
}
namespace mtl {
class MetalLayer;
}

namespace kite {

// The desktop window: a GLFW window without a GL context whose content view
// carries the Metal layer the renderer draws into. It turns the left mouse
// button into touch 0, every mouse action into mouse events, keys into
// keyboard events and text input, and window changes into frame-size
// updates, application calls and custom events.
//
// The frame is measured in points. The window, its framebuffer and the
// pointer are measured in pixels, as X11 measures them: a point is the
// retina factor (the monitor's content scale, which X11 takes from the
// Xft.dpi resource) times the frame zoom in pixels. So a window of 960 x 640
// points opens at 1920 x 1280 pixels on a screen of twice the usual density
// and is drawn there at twice the scale.
class GLViewImpl : public GLView {
public:
    static GLViewImpl* create(const std::string& viewName, bool resizable = false);
    static GLViewImpl* createWithRect(const std::string& viewName, const Rect& rect, float frameZoomFactor = 1.0f,
                                      bool resizable = false);
    static GLViewImpl* createWithFullScreen(const std::string& viewName);
    static GLViewImpl* createWithFullScreen(const std::string& viewName, const GLFWvidmode& videoMode,
                                            GLFWmonitor* monitor);

    // With initGlfw, installs the error callback and initialises GLFW.
    explicit GLViewImpl(bool initGlfw = false);

    bool initWithRect(const std::string& viewName, const Rect& rect, float frameZoomFactor, bool resizable);
    bool initWithFullScreen(const std::string& viewName);
    bool initWithFullscreen(const std::string& viewName, const GLFWvidmode& videoMode, GLFWmonitor* monitor);

    void end() override;
    bool isReady() override { return _mainWindow != nullptr; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
    bool windowShouldClose() override;
    void pollEvents() override;
    void waitEvents(double seconds) override;

    void setFrameSize(float width, float height) override;
    void setFrameZoomFactor(float zoomFactor) override;
    float getFrameZoomFactor() const override { return _frameZoomFactor; }
    void setCursorVisible(bool visible) override;
    float getRetinaFactor() const override { return _retinaFactor; }
    bool isRetinaDisplay() const override { return _isInRetinaMonitor; }

    void setViewPortInPoints(float x, float y, float w, float h) override;
    void setScissorInPoints(float x, float y, float w, float h) override;
    Rect getScissorRect() const override;

    // The native window (an appkit::Window) and GL context, which this
    // context-less window has not.
    void* getCocoaWindow() override;
    void* getNSGLContext() override { return nullptr; }

    GLFWwindow* getWindow() const { return _mainWindow; }
    // The layer the renderer draws into; null before the window exists.
    mtl::MetalLayer* getMetalLayer() const;

    bool isFullscreen() const { return _monitor != nullptr; }
    void setFullscreen();
    void setFullscreen(const GLFWvidmode& videoMode, GLFWmonitor* monitor);
    void setFullscreen(int monitorIndex);
    // Leaves full screen for a window of that size in points, held at the
    // minimum; a window that is not full screen takes that frame size.
    void setWindowed(int width, int height);
    // The smallest size of the window in points. The window manager holds a
    // person's resize there; a smaller size that reaches the window anyway
    // (a request, or a display without a window manager) is raised back to
    // it. Zero in either dimension means no limit.
    void setMinimumWindowSize(int width, int height);
    Size getMinimumWindowSize() const { return _minimumWindowSize; }
    int getMonitorCount() const;
    Size getMonitorSize() const;

    // Handlers of the GLFW callbacks.
    void onGLFWError(int errorID, const char* errorDesc);
    void onGLFWMouseCallBack(GLFWwindow* window, int button, int action, int modify);
    void onGLFWMouseMoveCallBack(GLFWwindow* window, double x, double y);
    void onGLFWMouseScrollCallback(GLFWwindow* window, double x, double y);
    void onGLFWCharCallback(GLFWwindow* window, unsigned int character);
    void onGLFWKeyCallback(GLFWwindow* window, int key, int scancode, int action, int mods);
    void onGLFWWindowPosCallback(GLFWwindow* window, int x, int y);
    void onGLFWWindowSizeFunCallback(GLFWwindow* window, int width, int height);
    void onGLFWWindowIconifyCallback(GLFWwindow* window, int iconified);
    void onGLFWWindowFocusCallback(GLFWwindow* window, int focused);
    // The window came to a monitor of another density: it keeps its size in
    // points, and its texts are rasterised again at the new density.
    void onGLFWWindowContentScaleCallback(GLFWwindow* window, float xscale, float yscale);
    // The window's content was lost (uncovered, mapped again): it is drawn.
    void onGLFWWindowRefreshCallback(GLFWwindow* window);

    const std::string& getGLFWError() const { return _glfwError; }
    const GLFWKeyCodeTable& getKeyCodeTable() const { return _keyCodes; }

    static const char* const EVENT_WINDOW_RESIZED;
    static const char* const EVENT_WINDOW_FOCUSED;
    static const char* const EVENT_WINDOW_UNFOCUSED;

protected:
    ~GLViewImpl() override;

private:
    // The window takes the frame's size: its text controls in points, its
    // size in pixels.
    void fitWindowToFrame(float width, float height);
    void updateFrameSize();
    // What a new window size changes, but the mark of the frame: the frame
    // and the design canvas in points, the viewport and the drawable.
    void takeWindowSize(GLFWwindow* window, int width, int height);
    // The window size in pixels raised to the minimum.
    int heldWidth(int width) const;
    int heldHeight(int height) const;
    // The mouse position in design points, y up.
    Vec2 cursorInDesignPoints() const;
    bool attachMetalLayer();
    // Input goes first to a focused text control of the native window;
    // true when the control took it.
    bool offerTextControlsMouse(int action);
    void handKeyToTextControl(GLFWwindow* window, int key, int action, int mods);
    // A turn of the wheel with Control held that nothing took as a scroll,
    // made the two-finger pinch a touch screen gives: apart for a turn
    // away, together for one towards.
    // The pinch lasts while the wheel turns and is lifted once it rests,
    // Control is let go or a button is pressed, as fingers are lifted.
    void pinchFromWheel(double x, double y);
    // One notch of the wheel pinch: the fingers move the same travel in
    // design points either way, at any density; a pinch that would close
    // past its smallest gap or open past its widest is lifted and begun
    // again around the pointer.
    void stepWheelPinch(bool apart, bool sideways);
    void placeWheelFingers(float gap, float xs[2], float ys[2]) const;
    void liftWheelPinch();

    bool _captured = false;
    // The wheel pinch under way: each finger's distance from its centre in
    // design points (0 while none is), its axis, its centre in window
    // points and the part of a notch a touchpad has turned.
    float _wheelPinchGap = 0.0f;
    bool _wheelPinchSideways = false;
    Vec2 _wheelPinchCentre;
    double _wheelPinchTurn = 0.0;
    bool _controlHeld = false;
    bool _shiftHeld = false;
    // Whether the last key pressed reached the focused field, which its
    // character follows.
    bool _keysReachTextControl = false;
    bool _isInRetinaMonitor = false;
    float _retinaFactor = 1.0f;
    float _frameZoomFactor = 1.0f;
    GLFWwindow* _mainWindow = nullptr;
    GLFWmonitor* _monitor = nullptr;
    std::string _glfwError;
    float _mouseX = 0.0f;
    float _mouseY = 0.0f;
    std::unique_ptr<appkit::Window> _nativeWindow;
    Size _minimumWindowSize;
    GLFWKeyCodeTable _keyCodes;
};

} // namespace kite
