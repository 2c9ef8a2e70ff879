// The library calls of the program's launch that tools/frame_times times
// for its start-up phases (see StartupRecorder.h). Handles are passed as
// void*, as the libraries' C interfaces pass them, so no library header is
// needed here.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES
#endif
#include <EGL/egl.h>
#include <GL/glcorearb.h>

#include "FrameRecord.h"
#include "PreloadNext.h"
#include "StartupRecorder.h"

#include <sys/types.h>

#include <cstdint>

using frame_times::next;
using frame_times::startupTimed;
using Phase = frame_times::StartupRecorder::Phase;

extern "C" {

// The loader finds this wrapper by its plain C name, ahead of the library's own definition. The
// real function is looked up once, at the first call, and that lookup happens even when nothing is
// recorded, so a missing symbol aborts the program in either case.
int glfwInit()
{
    static auto* real = next<int()>("glfwInit");
    return startupTimed(Phase::window, [&] { return real(); });
}

// The window handle goes back to the caller unchanged, null included; a failed call's time counts
// like any other.
void* glfwCreateWindow(int width, int height, const char* title, void* monitor, void* share)
{
    static auto* real = next<void*(int, int, const char*, void*, void*)>("glfwCreateWindow");
    return startupTimed(Phase::window, [&] { return real(width, height, title, monitor, share); });
}

// The context phase is the sum of this call, eglCreateContext and eglCreateWindowSurface: 4 ms, 10
// ms and 2 ms would be reported as 16.0.
EGLBoolean eglInitialize(EGLDisplay display, EGLint* major, EGLint* minor)
{
    static auto* real = next<EGLBoolean(EGLDisplay, EGLint*, EGLint*)>("eglInitialize");
    return startupTimed(Phase::context, [&] { return real(display, major, minor); });
}

EGLContext eglCreateContext(EGLDisplay display, EGLConfig config, EGLContext share, const EGLint* attributes)
{
    static auto* real = next<EGLContext(EGLDisplay, EGLConfig, EGLContext, const EGLint*)>("eglCreateContext");
    return startupTimed(Phase::context, [&] { return real(display, config, share, attributes); });
}

EGLSurface eglCreateWindowSurface(EGLDisplay display, EGLConfig config, EGLNativeWindowType window,
                                  const EGLint* attributes)
{
    // next() casts the symbol without checking it, so the signature given here must agree with the
    // wrapper's own parameters and return type.
    static auto* real =
        next<EGLSurface(EGLDisplay, EGLConfig, EGLNativeWindowType, const EGLint*)>("eglCreateWindowSurface");
    return startupTimed(Phase::context, [&] { return real(display, config, window, attributes); });
}

void glCompileShader(GLuint shader)
{
    static auto* real = next<void(GLuint)>("glCompileShader");
    // startupTimed() keeps the call's result in a variable, which cannot be void, so the lambda
    // returns a 0 that is then dropped.
    startupTimed(Phase::shaders, [&] {
        real(shader);
        return 0;
    });
}

// Only the time inside the call is counted. A driver may put off part of the work, and the wait
// then falls in a later call that needs the program.
void glLinkProgram(GLuint program)
{
    static auto* real = next<void(GLuint)>("glLinkProgram");
    startupTimed(Phase::shaders, [&] {
        real(program);
        return 0;
    });
}

// The new face comes back through the last argument, which is passed on untouched; the return
// value is FreeType's error code, 0 for success.
int FT_New_Face(void* library, const char* path, long index, void* face)
{
    static auto* real = next<int(void*, const char*, long, void*)>("FT_New_Face");
    return startupTimed(Phase::fonts, [&] { return real(library, path, index, face); });
}

int FT_New_Memory_Face(void* library, const void* bytes, long size, long index, void* face)
{
    static auto* real = next<int(void*, const void*, long, long, void*)>("FT_New_Memory_Face");
    return startupTimed(Phase::fonts, [&] { return real(library, bytes, size, index, face); });
}

// Called once per glyph, so the fonts phase adds up many short calls. Calls from threads other
// than the main one go straight to FreeType untimed.
int FT_Load_Glyph(void* face, unsigned index, int32_t flags)
{
    static auto* real = next<int(void*, unsigned, int32_t)>("FT_Load_Glyph");
    return startupTimed(Phase::fonts, [&] { return real(face, index, flags); });
}

int FT_Load_Char(void* face, unsigned long code, int32_t flags)
{
    static auto* real = next<int(void*, unsigned long, int32_t)>("FT_Load_Char");
    return startupTimed(Phase::fonts, [&] { return real(face, code, flags); });
}

// libpng pulls its input while it decodes, so the time includes the reading of the file as well as
// the decompression.
void png_read_image(void* png, void* rows)
{
    static auto* real = next<void(void*, void*)>("png_read_image");
    startupTimed(Phase::images, [&] {
        real(png, rows);
        return 0;
    });
}

// This call allocates the storage of all levels; the pixels arrive through other calls, whose time
// is not measured by this wrapper.
void glTextureStorage2D(GLuint texture, GLsizei levels, GLenum format, GLsizei width, GLsizei height)
{
    static auto* real = next<void(GLuint, GLsizei, GLenum, GLsizei, GLsizei)>("glTextureStorage2D");
    startupTimed(Phase::textures, [&] {
        real(texture, levels, format, width, height);
        return 0;
    });
}

int sqlite3_open_v2(const char* path, void* database, int flags, const char* vfs)
{
    static auto* real = next<int(const char*, void*, int, const char*)>("sqlite3_open_v2");
    return startupTimed(Phase::history, [&] { return real(path, database, flags, vfs); });
}

int sqlite3_exec(void* database, const char* sql, void* callback, void* argument, void* error)
{
    static auto* real = next<int(void*, const char*, void*, void*, void*)>("sqlite3_exec");
    return startupTimed(Phase::history, [&] { return real(database, sql, callback, argument, error); });
}

// A query is stepped once per row, and each step adds to the phase. The result code must reach the
// caller unchanged, as it tells a row from the end of the query.
int sqlite3_step(void* statement)
{
    static auto* real = next<int(void*)>("sqlite3_step");
    return startupTimed(Phase::history, [&] { return real(statement); });
}

int libusb_init(void* context)
{
    static auto* real = next<int(void*)>("libusb_init");
    return startupTimed(Phase::usb, [&] { return real(context); });
}

// The return type has to stay ssize_t: it carries the number of devices, or a negative error code.
ssize_t libusb_get_device_list(void* context, void* list)
{
    static auto* real = next<ssize_t(void*, void*)>("libusb_get_device_list");
    return startupTimed(Phase::usb, [&] { return real(context, list); });
}

} // extern "C"
