#pragma once

// The one OpenGL 4.5 core context behind the system default device, made
// through EGL: on the X11 platform when DISPLAY is set, else surfaceless,
// so that GPU work runs without a window system.

#include <EGL/egl.h>

#include <string>

namespace mtl {

class GLContext {
public:
    // The process-wide context, made on first use; null when EGL or the
    // GL 4.5 core context is not available (the reason is logged once).
    static GLContext* shared();

    EGLDisplay display() const { return _display; }
    bool isX11() const { return _x11; }
    const std::string& rendererName() const { return _renderer; }
    // Whether the renderer is one of Mesa's software rasterisers, for which
    // reading a frame back costs no more than a copy.
    bool rasterisesOnTheProcessor() const;

    // A window surface over an X11 window, in a config that matches the
    // window's visual; EGL_NO_SURFACE on failure.
    EGLSurface createWindowSurface(unsigned long x11Window, int visualId);
    void destroySurface(EGLSurface surface);

    // Binds the context with the surface to draw to (EGL_NO_SURFACE for
    // offscreen work only).
    bool makeCurrent(EGLSurface surface);
    bool swap(EGLSurface surface);

    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

private:
    GLContext() = default;
    bool init();

    EGLDisplay _display = EGL_NO_DISPLAY;
    EGLContext _context = EGL_NO_CONTEXT;
    EGLSurface _current = EGL_NO_SURFACE;
    bool _x11 = false;
    std::string _renderer;
};

} // namespace mtl
