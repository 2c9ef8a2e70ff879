/*
 * Opens an EGL display, makes one desktop OpenGL context on it and hands that out to the whole
 * process, along with window surfaces to draw into. The first call of shared() runs init(), which
 * binds the context before its first GL call, since GL functions act on the context current in the
 * calling thread. Later binding goes through makeCurrent(), which records the bound surface in
 * _current; swap() and destroySurface() rely on that record.
 */
#include "metal/GLContext.h"

#include <EGL/eglext.h>

#include "metal/GL.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace mtl {

namespace {

#ifndef EGL_PLATFORM_SURFACELESS_MESA
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif

// eglGetError returns the error of the thread's latest EGL call and resets it, so this must run
// before any other EGL call.
void report(const char* what)
{
    std::fprintf(stderr, "metal: %s (EGL error 0x%x)\n", what, eglGetError());
}

EGLDisplay openDisplay(bool x11)
{
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        return EGL_NO_DISPLAY;
    }
    return getPlatformDisplay(x11 ? EGL_PLATFORM_X11_KHR : EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}

} // namespace

GLContext* GLContext::shared()
{
    // The initialiser runs once, so a failed init() leaves null here for good and is not tried
    // again.
    static GLContext* context = [] {
        auto* made = new GLContext;
        if (!made->init()) {
            delete made;
            return static_cast<GLContext*>(nullptr);
        }
        return made;
    }();
    return context;
}

bool GLContext::rasterisesOnTheProcessor() const
{
    constexpr std::string_view softwareRasterisers[] = {"llvmpipe", "softpipe"};
    // Matched as a prefix, because the driver adds details after the name: "llvmpipe (LLVM ...)"
    // counts, and an empty renderer name matches nothing.
    for (std::string_view name : softwareRasterisers) {
        if (std::string_view(_renderer).starts_with(name)) {
            return true;
        }
    }
    return false;
}

bool GLContext::init()
{
    const char* displayName = std::getenv("DISPLAY");
    // An empty DISPLAY counts as unset and leads to the surfaceless platform.
    _x11 = displayName && *displayName;
    _display = openDisplay(_x11);
    EGLint major = 0;
    EGLint minor = 0;
    if (_display == EGL_NO_DISPLAY || !eglInitialize(_display, &major, &minor)) {
        report("no EGL display");
        return false;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        report("no desktop OpenGL through EGL");
        return false;
    }
    // A context without a config can draw into any surface, whatever visual
    // the window was made with.
    const EGLint attributes[] = {
        EGL_CONTEXT_MAJOR_VERSION,           4,       EGL_CONTEXT_MINOR_VERSION, 5, EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    _context = eglCreateContext(_display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (_context == EGL_NO_CONTEXT) {
        report("no OpenGL 4.5 core context");
        return false;
    }
    if (!makeCurrent(EGL_NO_SURFACE)) {
        report("cannot make the context current");
        return false;
    }
    // Metal's orientation and depth range.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    if (const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) {
        _renderer = name;
    }
    return true;
}

EGLSurface GLContext::createWindowSurface(unsigned long x11Window, int visualId)
{
    const EGLint wanted[] = {EGL_SURFACE_TYPE,
                             EGL_WINDOW_BIT,
                             EGL_RENDERABLE_TYPE,
                             EGL_OPENGL_BIT,
                             EGL_RED_SIZE,
                             8,
                             EGL_GREEN_SIZE,
                             8,
                             EGL_BLUE_SIZE,
                             8,
                             EGL_NONE};
    EGLint count = 0;
    // This call only counts the matching configs; turning away a count of 0 is what makes
    // configs[0] below valid.
    if (!eglChooseConfig(_display, wanted, nullptr, 0, &count) || count == 0) {
        report("no window config");
        return EGL_NO_SURFACE;
    }
    std::vector<EGLConfig> configs(static_cast<size_t>(count));
    eglChooseConfig(_display, wanted, configs.data(), count, &count);
    // Stays chosen when no config reports the window's visual; eglCreateWindowSurface then decides
    // whether it fits.
    EGLConfig chosen = configs[0];
    for (EGLConfig config : configs) {
        EGLint visual = 0;
        eglGetConfigAttrib(_display, config, EGL_NATIVE_VISUAL_ID, &visual);
        if (visual == visualId) {
            chosen = config;
            break;
        }
    }
    EGLNativeWindowType native = x11Window;
    EGLSurface surface = eglCreateWindowSurface(_display, chosen, native, nullptr);
    if (surface == EGL_NO_SURFACE) {
        report("cannot make the window surface");
    }
    return surface;
}

void GLContext::destroySurface(EGLSurface surface)
{
    if (surface == EGL_NO_SURFACE) {
        return;
    }
    // Unbound first: EGL puts off destroying a surface that is still current, and _current would
    // go on naming a dead handle.
    if (surface == _current) {
        makeCurrent(EGL_NO_SURFACE);
    }
    eglDestroySurface(_display, surface);
}

bool GLContext::makeCurrent(EGLSurface surface)
{
    // _current starts as EGL_NO_SURFACE, so the first call from init() already matches it; the
    // check of the bound context is what makes that call really bind.
    if (surface == _current && eglGetCurrentContext() == _context) {
        return true;
    }
    if (!eglMakeCurrent(_display, surface, surface, _context)) {
        return false;
    }
    _current = surface;
    return true;
}

bool GLContext::swap(EGLSurface surface)
{
    // The swap interval applies to the surface bound for drawing, so binding comes first.
    if (!makeCurrent(surface)) {
        return false;
    }
    // Pacing is the run loop's; presenting never waits for a vertical sync.
    eglSwapInterval(_display, 0);
    return eglSwapBuffers(_display, surface) == EGL_TRUE;
}

} // namespace mtl
