/*
 * Connects GLFW's callbacks, which take plain functions and no engine object, to the one
 * GLViewImpl through a static pointer: the view's constructor sets it before registering the error
 * callback and calling glfwInit, and its destructor clears it before glfwTerminate.
 */
#pragma once

struct GLFWwindow;

namespace kite {

class GLViewImpl;

// The GLFW callbacks. Each forwards to the current view's handler of the
// same name, and does nothing while there is no view.
class GLFWEventHandler {
public:
    static void onGLFWError(int errorID, const char* errorDesc);
    static void onGLFWMouseCallBack(GLFWwindow* window, int button, int action, int modify);
    static void onGLFWMouseMoveCallBack(GLFWwindow* window, double x, double y);
    static void onGLFWMouseScrollCallback(GLFWwindow* window, double x, double y);
    static void onGLFWCharCallback(GLFWwindow* window, unsigned int character);
    static void onGLFWKeyCallback(GLFWwindow* window, int key, int scancode, int action, int mods);
    static void onGLFWWindowPosCallback(GLFWwindow* window, int x, int y);
    static void onGLFWWindowSizeFunCallback(GLFWwindow* window, int width, int height);
    static void onGLFWWindowIconifyCallback(GLFWwindow* window, int iconified);
    static void onGLFWWindowFocusCallback(GLFWwindow* window, int focused);
    static void onGLFWWindowContentScaleCallback(GLFWwindow* window, float xscale, float yscale);
    static void onGLFWWindowRefreshCallback(GLFWwindow* window);

    static void setGLViewImpl(GLViewImpl* view) { _view = view; }
    static GLViewImpl* getGLViewImpl() { return _view; }

private:
    // A plain pointer that holds no reference, so it does not keep the view alive. `inline` lets
    // all includers share this one definition.
    static inline GLViewImpl* _view = nullptr;
};

} // namespace kite
