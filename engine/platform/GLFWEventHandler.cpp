/*
 * Passes GLFW window, input and error events on to the view in _view. Each handler only names the
 * matching GLViewImpl method and hands its arguments to forward, which holds the one null check
 * they share. While _view is null, events are dropped and not queued.
 */
#include "platform/GLFWEventHandler.h"

#include "platform/GLViewImpl.h"

namespace kite {

namespace {

// The method is a template argument, so each call site must name it explicitly, while the argument
// types are deduced. Arguments are passed by value, which suits the numbers and pointers used
// here.
template <auto handler, typename... Args>
void forward(GLViewImpl* view, Args... args)
{
    if (view) {
        (view->*handler)(args...);
    }
}

} // namespace

void GLFWEventHandler::onGLFWError(int errorID, const char* errorDesc)
{
    // Errors take the same route as events, so one reported while there is no view leaves no trace
    // here.
    forward<&GLViewImpl::onGLFWError>(_view, errorID, errorDesc);
}

void GLFWEventHandler::onGLFWMouseCallBack(GLFWwindow* window, int button, int action, int modify)
{
    forward<&GLViewImpl::onGLFWMouseCallBack>(_view, window, button, action, modify);
}

void GLFWEventHandler::onGLFWMouseMoveCallBack(GLFWwindow* window, double x, double y)
{
    forward<&GLViewImpl::onGLFWMouseMoveCallBack>(_view, window, x, y);
}

void GLFWEventHandler::onGLFWMouseScrollCallback(GLFWwindow* window, double x, double y)
{
    forward<&GLViewImpl::onGLFWMouseScrollCallback>(_view, window, x, y);
}

void GLFWEventHandler::onGLFWCharCallback(GLFWwindow* window, unsigned int character)
{
    forward<&GLViewImpl::onGLFWCharCallback>(_view, window, character);
}

void GLFWEventHandler::onGLFWKeyCallback(GLFWwindow* window, int key, int scancode, int action, int mods)
{
    forward<&GLViewImpl::onGLFWKeyCallback>(_view, window, key, scancode, action, mods);
}

void GLFWEventHandler::onGLFWWindowPosCallback(GLFWwindow* window, int x, int y)
{
    forward<&GLViewImpl::onGLFWWindowPosCallback>(_view, window, x, y);
}

void GLFWEventHandler::onGLFWWindowSizeFunCallback(GLFWwindow* window, int width, int height)
{
    forward<&GLViewImpl::onGLFWWindowSizeFunCallback>(_view, window, width, height);
}

void GLFWEventHandler::onGLFWWindowIconifyCallback(GLFWwindow* window, int iconified)
{
    // GLFW passes iconified as an int, non-zero when the window is minimised and 0 when it is
    // restored.
    forward<&GLViewImpl::onGLFWWindowIconifyCallback>(_view, window, iconified);
}

void GLFWEventHandler::onGLFWWindowFocusCallback(GLFWwindow* window, int focused)
{
    forward<&GLViewImpl::onGLFWWindowFocusCallback>(_view, window, focused);
}

void GLFWEventHandler::onGLFWWindowContentScaleCallback(GLFWwindow* window, float xscale, float yscale)
{
    forward<&GLViewImpl::onGLFWWindowContentScaleCallback>(_view, window, xscale, yscale);
}

void GLFWEventHandler::onGLFWWindowRefreshCallback(GLFWwindow* window)
{
    forward<&GLViewImpl::onGLFWWindowRefreshCallback>(_view, window);
}

} // namespace kite
