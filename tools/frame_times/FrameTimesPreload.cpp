// Per-frame timings of morvane-scout's main thread, taken from outside the
// program: this library is loaded with LD_PRELOAD and wraps the library calls
// the run loop makes, so the product carries no measuring code.
//
//   FRAME_TIMES_OUTPUT=frames.csv FRAME_TIMES_FRAMES=900
//   LD_PRELOAD=build/plain/tools/frame_times/libframe_times.so
//   build/plain/app/morvane-scout --home /tmp/h --close-after 20
// (the three lines as one command)
//
// tools/frame_times/frame_times.py runs that under Xvfb and prints the figures.
//
// One pass of the run loop is: glfwWindowShouldClose, then the director's
// frame (which polls events, updates, draws, waits for the pacer's deadline
// and presents with eglSwapBuffers), then, when the pass presented nothing,
// the pacer's sleep for the rest of the interval. Where frames go through a
// shared image, a frame is queued behind its drawing and put in the window
// with XShmPutImage by a later pass that finds it drawn, or by the next
// frame's commit, which waits for it in glClientWaitSync (fence_wait); its
// read-back (readback) is then only the copy. So a pass ends where the
// next one asks glfwWindowShouldClose, less a sleep that ended just before
// (its pacing); a sleep that ends right before the swap is the pacer's wait
// for the present, and a frame is the passes up to and with the one that
// presented. Every other sleep of the main thread inside a frame (a lock
// polled with short sleeps) is work time: the frame waited for it.
//
// Each row of the CSV is one frame, times in nanoseconds on CLOCK_MONOTONIC
// (the clock `perf record -k mono` stamps its samples with):
//   start, swap_begin, swap_end, end  the frame's edges and its (last) swap
//   cpu, run_wait                     the main thread's CPU time and its
//                                     time runnable but waiting for a core
//   raster_cpu, raster_wait           the same summed over llvmpipe's threads
//   others_cpu                        CPU time of the program's other threads
//   server_cpu, server_wait           the same for the X server, whose process
//                                     id FRAME_TIMES_SERVER_PID gives
//   swap, fence_wait, make_current    time in eglSwapBuffers (or XShmPutImage),
//                                     glClientWaitSync (the waits for a
//                                     frame's drawing), eglMakeCurrent
//   upload, upload_bytes, uploads     texture and buffer uploads
//   readback                          glGetTextureSubImage
//   lock_wait, lock_waits             pthread_mutex_lock calls that blocked
//   lock_sleep                        main-thread sleeps that are not pacing
//   poll                              the glfwPollEvents calls
//   pacing                            the pacing sleep after the frame
//   present_wait                      the pacer's wait before the present
//   skipped_sleep                     the pacing sleeps of the passes before
//                                     the frame that presented nothing
//   put_pixels                        pixels XShmPutImage put in the window
//   swaps, draws, preemptions, faults counts (preemptions: involuntary
//                                     context switches of the main thread;
//                                     faults: its page faults)
// The scheduler's figures come from /proc/<task>/schedstat; the program's
// threads are listed again every few hundred frames.
// Recording stops after FRAME_TIMES_FRAMES frames (default 3000); the file is
// written then, or at exit if the program ends first.
//
// FRAME_TIMES_ROWS=passes makes each row one pass of the run loop instead,
// whether it presented (swaps 1) or not (swaps 0): a pass starts when the
// loop asks glfwWindowShouldClose, and its work ends where its pacing sleep
// begins.

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES
#endif
#include <EGL/egl.h>
#include <GL/glcorearb.h>

#include "FrameRecorder.h"
#include "PreloadNext.h"
#include "StartupRecorder.h"

#include <errno.h>
#include <pthread.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

struct GLFWwindow;

namespace {

using frame_times::Frame;
using frame_times::FrameRecorder;
using frame_times::next;
using frame_times::now;
using frame_times::startupTimed;
using StartupPhase = frame_times::StartupRecorder::Phase;

// Runs a wrapped call, adding its duration to one of the frame's totals.
template <typename Call>
auto timed(int64_t Frame::*total, Call call)
{
    if (!FrameRecorder::recording()) {
        return call();
    }
    const int64_t begin = now();
    auto result = call();
    FrameRecorder::shared().current().*total += now() - begin;
    return result;
}

// Bytes per pixel of the uncompressed upload formats the renderer uses.
int64_t pixelBytes(GLenum format, GLenum type)
{
    int64_t components = 4;
    switch (format) {
    case GL_RED:
    case GL_DEPTH_COMPONENT:
    case GL_STENCIL_INDEX:
        components = 1;
        break;
    case GL_RG:
        components = 2;
        break;
    case GL_RGB:
    case GL_BGR:
        components = 3;
        break;
    default:
        break;
    }
    switch (type) {
    case GL_UNSIGNED_SHORT_5_6_5:
    case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_5_5_5_1:
        return 2;
    case GL_UNSIGNED_INT_8_8_8_8:
    case GL_UNSIGNED_INT_8_8_8_8_REV:
    case GL_UNSIGNED_INT_24_8:
        return 4;
    case GL_UNSIGNED_SHORT:
    case GL_HALF_FLOAT:
        return components * 2;
    case GL_FLOAT:
    case GL_UNSIGNED_INT:
        return components * 4;
    default:
        return components;
    }
}

void uploaded(int64_t bytes)
{
    if (FrameRecorder::recording()) {
        FrameRecorder::shared().current().uploadBytes += bytes;
        ++FrameRecorder::shared().current().uploads;
    }
}

// With FRAME_TIMES_DRAWS set to a path, every recorded draw is counted in
// fragments: the draw runs inside a samples-passed query and,
// at the top of the next pass, one line a draw goes to the file:
//   frame_start texture width height mode count fragments scissor(x y w h | -)
// after a first line "# launched NS" when FRAME_TIMES_EXEC_NS is set,
// so a frame that costs more than its neighbours shows which draw grew.
// The queries make the rasteriser finish each pass's draws before the next
// pass starts, so such a run counts work and is no measure of time.
class DrawCounter {
public:
    static DrawCounter& shared()
    {
        static DrawCounter counter;
        return counter;
    }

    bool active() const { return _file != nullptr && _begin != nullptr; }

    template <typename Draw>
    void count(GLenum mode, GLsizei count, Draw draw)
    {
        Pending pending{FrameRecorder::shared().current().start, 0, 0, 0, mode, count, 0, {-1, 0, 0, 0}};
        GLint bound = 0;
        _getIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        pending.texture = static_cast<GLuint>(bound);
        if (pending.texture != 0) {
            _levelParameter(pending.texture, 0, GL_TEXTURE_WIDTH, &pending.width);
            _levelParameter(pending.texture, 0, GL_TEXTURE_HEIGHT, &pending.height);
        }
        if (_isEnabled(GL_SCISSOR_TEST)) {
            _getIntegerv(GL_SCISSOR_BOX, pending.scissor);
        }
        _create(kFragmentInvocations, 1, &pending.query);
        _begin(kFragmentInvocations, pending.query);
        draw();
        _end(kFragmentInvocations);
        if (const GLenum error = _error(); error != GL_NO_ERROR && !_failed) {
            // Counted as 0 from here on, said once.
            std::fprintf(stderr, "frame_times: a draw's count failed with GL error 0x%x\n", error);
            _failed = true;
        }
        _pending.push_back(pending);
    }

    // Writes the counted draws of the passes before; their results wait for
    // the rasteriser.
    void resolve()
    {
        if (!active()) {
            return;
        }
        for (const Pending& p : _pending) {
            GLuint64 fragments = 0;
            _result(p.query, GL_QUERY_RESULT, &fragments);
            _delete(1, &p.query);
            std::fprintf(_file, "%lld %u %d %d %u %d %llu", static_cast<long long>(p.frame), p.texture, p.width,
                         p.height, p.mode, p.count, static_cast<unsigned long long>(fragments));
            if (p.scissor[0] < 0) {
                std::fprintf(_file, " -\n");
            } else {
                std::fprintf(_file, " %d %d %d %d\n", p.scissor[0], p.scissor[1], p.scissor[2], p.scissor[3]);
            }
        }
        _pending.clear();
        std::fflush(_file);
    }

private:
    // Samples that pass: with no depth or stencil test, the fragments the
    // draw shades and blends into the frame.
    static constexpr GLenum kFragmentInvocations = GL_SAMPLES_PASSED;

    struct Pending {
        int64_t frame;
        GLuint texture;
        GLint width;
        GLint height;
        GLenum mode;
        GLsizei count;
        GLuint query;
        GLint scissor[4];
    };

    template <typename Function>
    static Function* proc(const char* name)
    {
        // The program's EGL, looked up only when counting was asked for.
        static auto* lookUp = next<__eglMustCastToProperFunctionPointerType(const char*)>("eglGetProcAddress");
        return reinterpret_cast<Function*>(lookUp(name));
    }

    DrawCounter()
    {
        const char* path = std::getenv("FRAME_TIMES_DRAWS");
        if (!path || !*path) {
            return;
        }
        _file = std::fopen(path, "w");
        if (!_file) {
            return;
        }
        if (const char* launched = std::getenv("FRAME_TIMES_EXEC_NS")) {
            std::fprintf(_file, "# launched %s\n", launched);
        }
        _create = proc<void(GLenum, GLsizei, GLuint*)>("glCreateQueries");
        _begin = proc<void(GLenum, GLuint)>("glBeginQuery");
        _end = proc<void(GLenum)>("glEndQuery");
        _result = proc<void(GLuint, GLenum, GLuint64*)>("glGetQueryObjectui64v");
        _delete = proc<void(GLsizei, const GLuint*)>("glDeleteQueries");
        _getIntegerv = proc<void(GLenum, GLint*)>("glGetIntegerv");
        _isEnabled = proc<GLboolean(GLenum)>("glIsEnabled");
        _error = proc<GLenum()>("glGetError");
        _levelParameter = proc<void(GLuint, GLint, GLenum, GLint*)>("glGetTextureLevelParameteriv");
        if (!_create || !_end || !_result || !_delete || !_getIntegerv || !_isEnabled || !_levelParameter || !_error) {
            _begin = nullptr;
        }
    }

    std::FILE* _file = nullptr;
    void (*_create)(GLenum, GLsizei, GLuint*) = nullptr;
    void (*_begin)(GLenum, GLuint) = nullptr;
    void (*_end)(GLenum) = nullptr;
    void (*_result)(GLuint, GLenum, GLuint64*) = nullptr;
    void (*_delete)(GLsizei, const GLuint*) = nullptr;
    void (*_getIntegerv)(GLenum, GLint*) = nullptr;
    GLboolean (*_isEnabled)(GLenum) = nullptr;
    GLenum (*_error)() = nullptr;
    void (*_levelParameter)(GLuint, GLint, GLenum, GLint*) = nullptr;
    bool _failed = false;
    std::vector<Pending> _pending;
};

// Runs a recorded draw, counted when FRAME_TIMES_DRAWS asks for it.
template <typename Draw>
void recordedDraw(GLenum mode, GLsizei count, Draw draw)
{
    if (!FrameRecorder::recording()) {
        draw();
        return;
    }
    ++FrameRecorder::shared().current().draws;
    if (DrawCounter::shared().active()) {
        DrawCounter::shared().count(mode, count, draw);
    } else {
        draw();
    }
}

// A frame shown, between begin and end.
void presented(int64_t begin, int64_t end)
{
    if (frame_times::StartupRecorder::recording()) {
        frame_times::StartupRecorder::shared().swapped(end);
    }
    if (FrameRecorder::recording()) {
        FrameRecorder::shared().swapped(begin, end);
    }
}

} // namespace

extern "C" {

int nanosleep(const timespec* duration, timespec* remaining)
{
    static auto* real = next<int(const timespec*, timespec*)>("nanosleep");
    if (!FrameRecorder::recording()) {
        return real(duration, remaining);
    }
    const int64_t begin = now();
    const int result = real(duration, remaining);
    FrameRecorder::shared().slept(begin, now());
    return result;
}

void glfwPollEvents()
{
    static auto* real = next<void()>("glfwPollEvents");
    if (frame_times::StartupRecorder::recording()) {
        frame_times::StartupRecorder::shared().polled(now());
    }
    if (!FrameRecorder::recording()) {
        real();
        return;
    }
    const int64_t begin = now();
    real();
    FrameRecorder::shared().polled(begin, now());
}

int glfwWindowShouldClose(GLFWwindow* window)
{
    static auto* real = next<int(GLFWwindow*)>("glfwWindowShouldClose");
    if (FrameRecorder::recording()) {
        DrawCounter::shared().resolve();
        FrameRecorder::shared().passBegins(now());
    }
    return real(window);
}

EGLBoolean eglSwapBuffers(EGLDisplay display, EGLSurface surface)
{
    static auto* real = next<EGLBoolean(EGLDisplay, EGLSurface)>("eglSwapBuffers");
    const int64_t begin = now();
    const EGLBoolean result = real(display, surface);
    presented(begin, now());
    return result;
}

// Xlib's types are left opaque: this file includes no X11 header.
int XShmPutImage(void* display, unsigned long drawable, void* context, void* image, int sourceX, int sourceY,
                 int targetX, int targetY, unsigned width, unsigned height, int sendEvent)
{
    static auto* real =
        next<int(void*, unsigned long, void*, void*, int, int, int, int, unsigned, unsigned, int)>("XShmPutImage");
    const int64_t begin = now();
    const int result =
        real(display, drawable, context, image, sourceX, sourceY, targetX, targetY, width, height, sendEvent);
    if (FrameRecorder::recording()) {
        FrameRecorder::shared().current().putPixels += int64_t{width} * height;
    }
    presented(begin, now());
    return result;
}

EGLBoolean eglMakeCurrent(EGLDisplay display, EGLSurface draw, EGLSurface read, EGLContext context)
{
    static auto* real = next<EGLBoolean(EGLDisplay, EGLSurface, EGLSurface, EGLContext)>("eglMakeCurrent");
    return timed(&Frame::makeCurrent, [&] { return real(display, draw, read, context); });
}

GLenum glClientWaitSync(GLsync sync, GLbitfield flags, GLuint64 timeout)
{
    static auto* real = next<GLenum(GLsync, GLbitfield, GLuint64)>("glClientWaitSync");
    return timed(&Frame::fenceWait, [&] { return real(sync, flags, timeout); });
}

void glTextureSubImage2D(GLuint texture, GLint level, GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                         GLenum type, const void* pixels)
{
    static auto* real =
        next<void(GLuint, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*)>("glTextureSubImage2D");
    uploaded(int64_t{width} * height * pixelBytes(format, type));
    timed(&Frame::upload, [&] {
        return startupTimed(StartupPhase::textures, [&] {
            real(texture, level, x, y, width, height, format, type, pixels);
            return 0;
        });
    });
}

void glTextureSubImage3D(GLuint texture, GLint level, GLint x, GLint y, GLint z, GLsizei width, GLsizei height,
                         GLsizei depth, GLenum format, GLenum type, const void* pixels)
{
    static auto* real =
        next<void(GLuint, GLint, GLint, GLint, GLint, GLsizei, GLsizei, GLsizei, GLenum, GLenum, const void*)>(
            "glTextureSubImage3D");
    uploaded(int64_t{width} * height * depth * pixelBytes(format, type));
    timed(&Frame::upload, [&] {
        return startupTimed(StartupPhase::textures, [&] {
            real(texture, level, x, y, z, width, height, depth, format, type, pixels);
            return 0;
        });
    });
}

void glCompressedTextureSubImage2D(GLuint texture, GLint level, GLint x, GLint y, GLsizei width, GLsizei height,
                                   GLenum format, GLsizei size, const void* data)
{
    static auto* real = next<void(GLuint, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLsizei, const void*)>(
        "glCompressedTextureSubImage2D");
    uploaded(size);
    timed(&Frame::upload, [&] {
        real(texture, level, x, y, width, height, format, size, data);
        return 0;
    });
}

void glNamedBufferSubData(GLuint buffer, GLintptr offset, GLsizeiptr size, const void* data)
{
    static auto* real = next<void(GLuint, GLintptr, GLsizeiptr, const void*)>("glNamedBufferSubData");
    uploaded(size);
    timed(&Frame::upload, [&] {
        real(buffer, offset, size, data);
        return 0;
    });
}

void glGetTextureSubImage(GLuint texture, GLint level, GLint x, GLint y, GLint z, GLsizei width, GLsizei height,
                          GLsizei depth, GLenum format, GLenum type, GLsizei size, void* pixels)
{
    static auto* real =
        next<void(GLuint, GLint, GLint, GLint, GLint, GLsizei, GLsizei, GLsizei, GLenum, GLenum, GLsizei, void*)>(
            "glGetTextureSubImage");
    timed(&Frame::readback, [&] {
        real(texture, level, x, y, z, width, height, depth, format, type, size, pixels);
        return 0;
    });
}

void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    static auto* real = next<void(GLenum, GLsizei, GLenum, const void*)>("glDrawElements");
    startupTimed(StartupPhase::draws, [&] {
        recordedDraw(mode, count, [&] { real(mode, count, type, indices); });
        return 0;
    });
}

void glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    static auto* real = next<void(GLenum, GLint, GLsizei)>("glDrawArrays");
    startupTimed(StartupPhase::draws, [&] {
        recordedDraw(mode, count, [&] { real(mode, first, count); });
        return 0;
    });
}

int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    static auto* real = next<int(pthread_mutex_t*)>("pthread_mutex_lock");
    static auto* realTry = next<int(pthread_mutex_t*)>("pthread_mutex_trylock");
    if (!FrameRecorder::recording()) {
        return real(mutex);
    }
    // Only a lock that is held elsewhere is timed; taking a free one costs
    // one try.
    const int tried = realTry(mutex);
    if (tried != EBUSY) {
        return tried;
    }
    ++FrameRecorder::shared().current().lockWaits;
    return timed(&Frame::lockWait, [&] { return real(mutex); });
}

} // extern "C"
