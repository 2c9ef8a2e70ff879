#pragma once

// Window sessions under a virtual X server: a test without a display runs
// its own program again inside xvfb-run with only itself, and input is sent
// to the window as the X server would deliver it.

#include "PrivateHome.h"

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

// Last: the X11 headers define macros that clash with other headers.
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xatom.h>

extern char** environ;

namespace kite::test {

// Runs this test program again under xvfb-run with the filter, the session
// variable set, and returns its exit status (-1 when it could not run or
// took longer than two minutes).
inline int runUnderVirtualDisplay(const char* sessionVariable, const std::string& filter)
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::vector<std::string> args = {
        "xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", self, "--gtest_filter=" + filter};
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    setenv(sessionVariable, "1", 1);
    setenv(ownDisplayVariable, "1", 1);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "xvfb-run", nullptr, nullptr, argv.data(), environ);
    unsetenv(sessionVariable);
    unsetenv(ownDisplayVariable);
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

// True when this process is the session itself: it was started for it, or
// a display is there already.
inline bool inWindowSession(const char* sessionVariable)
{
    const char* display = std::getenv("DISPLAY");
    return std::getenv(sessionVariable) || (display && *display);
}

// Sets the display's Xft.dpi resource as xrdb does, in the root window's
// resource property, which the window library reads when it starts: the
// screen's content scale is that over 96. Only for a display of the test's
// own, whose other resources it replaces. The connection that set it is
// kept open for the rest of the process: a server that loses its last
// client starts afresh, without the resource. False when the display
// cannot be opened.
inline bool setDisplayDotsPerInch(int dotsPerInch)
{
    static Display* const display = XOpenDisplay(nullptr);
    if (!display) {
        return false;
    }
    const std::string resources = "Xft.dpi:\t" + std::to_string(dotsPerInch) + "\n";
    XChangeProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.c_str()), static_cast<int>(resources.size()));
    XSync(display, False);
    return true;
}

// A pointer motion or button event at (x, y) in the window.
inline void sendPointerEvent(GLFWwindow* window, int type, int x, int y, unsigned button)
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

// One half of a key stroke (KeyPress or KeyRelease) for the key symbol,
// with the modifier state (ShiftMask for a capital). A key held down is a
// press the server sends again at its repeat rate, with no release between.
inline void sendKeyHalf(GLFWwindow* window, KeySym symbol, int type, unsigned state = 0)
{
    Display* display = glfwGetX11Display();
    XEvent event{};
    event.xkey.type = type;
    event.xkey.display = display;
    event.xkey.window = glfwGetX11Window(window);
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.keycode = XKeysymToKeycode(display, symbol);
    event.xkey.state = state;
    event.xkey.same_screen = True;
    event.xkey.time = CurrentTime;
    XSendEvent(display, event.xkey.window, False, 0, &event);
    XFlush(display);
}

// A key press and release as the server sends them for the key symbol.
inline void sendKeyEvent(GLFWwindow* window, KeySym symbol, unsigned state = 0)
{
    for (int type : {KeyPress, KeyRelease}) {
        sendKeyHalf(window, symbol, type, state);
    }
}

// The window as the X server shows it, RGBA rows from the top; empty when
// it cannot be read.
inline std::vector<unsigned char> windowPixels(GLFWwindow* window, int width, int height)
{
    Display* display = glfwGetX11Display();
    XSync(display, False);
    std::vector<unsigned char> rgba;
    XImage* image = XGetImage(display, glfwGetX11Window(window), 0, 0, width, height, AllPlanes, ZPixmap);
    if (!image) {
        return rgba;
    }
    rgba.reserve(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            rgba.insert(rgba.end(), {static_cast<unsigned char>(pixel >> 16), static_cast<unsigned char>(pixel >> 8),
                                     static_cast<unsigned char>(pixel), 255});
        }
    }
    XDestroyImage(image);
    return rgba;
}

// A click of the first button at (x, y) in the window.
inline void clickAt(GLFWwindow* window, int x, int y)
{
    sendPointerEvent(window, MotionNotify, x, y, 0);
    sendPointerEvent(window, ButtonPress, x, y, Button1);
    sendPointerEvent(window, ButtonRelease, x, y, Button1);
}

} // namespace kite::test
