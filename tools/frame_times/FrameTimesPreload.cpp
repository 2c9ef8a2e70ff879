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
// One pass of the run loop is: the director's frame (which polls events,
// updates, draws and presents with eglSwapBuffers), the loop's own
// glfwPollEvents, then the pacer's sleep for the rest of the interval. So a
// frame ends at the first glfwPollEvents return after a swap, the main
// thread's next sleep before the next poll is the pacing sleep, and the next
// frame starts when that sleep returns (or at once, if there was no sleep).
// Every other sleep of the main thread inside a frame (a lock polled with
// short sleeps) is work time: the frame waited for it.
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
//   swap, fence_wait, make_current    time in eglSwapBuffers, glClientWaitSync,
//                                     eglMakeCurrent
//   upload, upload_bytes, uploads     texture and buffer uploads
//   readback                          glGetTextureSubImage
//   lock_wait, lock_waits             pthread_mutex_lock calls that blocked
//   lock_sleep                        main-thread sleeps that are not pacing
//   poll                              both glfwPollEvents calls
//   pacing                            the pacing sleep after the frame
//   swaps, draws, preemptions, faults counts (preemptions: involuntary
//                                     context switches of the main thread;
//                                     faults: its page faults)
// The scheduler's figures come from /proc/<task>/schedstat; the program's
// threads are listed again every few hundred frames.
// Recording stops after FRAME_TIMES_FRAMES frames (default 3000); the file is
// written then, or at exit if the program ends first.

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES
#endif
#include <EGL/egl.h>
#include <GL/glcorearb.h>

#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Frame {
    int64_t start = 0;
    int64_t swapBegin = 0;
    int64_t swapEnd = 0;
    int64_t end = 0;
    int64_t cpu = 0;
    int64_t runWait = 0;
    int64_t rasterCpu = 0;
    int64_t rasterWait = 0;
    int64_t othersCpu = 0;
    int64_t serverCpu = 0;
    int64_t serverWait = 0;
    int64_t swap = 0;
    int64_t fenceWait = 0;
    int64_t makeCurrent = 0;
    int64_t upload = 0;
    int64_t uploadBytes = 0;
    int64_t uploads = 0;
    int64_t readback = 0;
    int64_t lockWait = 0;
    int64_t lockWaits = 0;
    int64_t lockSleep = 0;
    int64_t poll = 0;
    int64_t pacing = 0;
    int64_t swaps = 0;
    int64_t draws = 0;
    int64_t preemptions = 0;
    int64_t faults = 0;
};

// The CSV's columns, in order.
constexpr std::pair<const char*, int64_t Frame::*> kColumns[] = {
    {"start", &Frame::start},
    {"swap_begin", &Frame::swapBegin},
    {"swap_end", &Frame::swapEnd},
    {"end", &Frame::end},
    {"cpu", &Frame::cpu},
    {"run_wait", &Frame::runWait},
    {"raster_cpu", &Frame::rasterCpu},
    {"raster_wait", &Frame::rasterWait},
    {"others_cpu", &Frame::othersCpu},
    {"server_cpu", &Frame::serverCpu},
    {"server_wait", &Frame::serverWait},
    {"swap", &Frame::swap},
    {"fence_wait", &Frame::fenceWait},
    {"make_current", &Frame::makeCurrent},
    {"upload", &Frame::upload},
    {"upload_bytes", &Frame::uploadBytes},
    {"uploads", &Frame::uploads},
    {"readback", &Frame::readback},
    {"lock_wait", &Frame::lockWait},
    {"lock_waits", &Frame::lockWaits},
    {"lock_sleep", &Frame::lockSleep},
    {"poll", &Frame::poll},
    {"pacing", &Frame::pacing},
    {"swaps", &Frame::swaps},
    {"draws", &Frame::draws},
    {"preemptions", &Frame::preemptions},
    {"faults", &Frame::faults},
};

int64_t now()
{
    timespec at{};
    clock_gettime(CLOCK_MONOTONIC, &at);
    return static_cast<int64_t>(at.tv_sec) * 1'000'000'000 + at.tv_nsec;
}

// The calling thread's involuntary context switches and page faults so far.
std::pair<int64_t, int64_t> preemptionsAndFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return {usage.ru_nivcsw, usage.ru_minflt + usage.ru_majflt};
}

template <typename Function>
Function* next(const char* name)
{
    void* symbol = dlsym(RTLD_NEXT, name);
    if (!symbol) {
        std::fprintf(stderr, "frame_times: no %s to wrap\n", name);
        std::abort();
    }
    return reinterpret_cast<Function*>(symbol);
}

// CPU and run-queue time of the program's threads and of the X server
// between two snapshots.
class SchedulerTimes {
public:
    explicit SchedulerTimes(const char* serverPid)
    {
        if (serverPid) {
            const std::string path = std::string("/proc/") + serverPid + "/schedstat";
            _server = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        }
    }

    // Lists the program's threads again; call before a snapshot.
    void listThreads()
    {
        closeThreads();
        DIR* tasks = opendir("/proc/self/task");
        if (!tasks) {
            return;
        }
        const pid_t self = gettid();
        while (const dirent* entry = readdir(tasks)) {
            if (entry->d_name[0] == '.') {
                continue;
            }
            const std::string folder = std::string("/proc/self/task/") + entry->d_name;
            const int stats = open((folder + "/schedstat").c_str(), O_RDONLY | O_CLOEXEC);
            if (stats < 0) {
                continue;
            }
            Kind kind = Kind::Other;
            if (std::atoi(entry->d_name) == self) {
                kind = Kind::Main;
            } else if (threadName(folder).rfind("llvmpipe", 0) == 0) {
                kind = Kind::Raster;
            }
            _threads.push_back({stats, kind, 0, 0});
        }
        closedir(tasks);
    }

    void begin()
    {
        for (Task& task : _threads) {
            read(task.file, task.cpu, task.wait);
        }
        read(_server, _serverCpu, _serverWait);
    }

    void end(Frame& frame) const
    {
        for (const Task& task : _threads) {
            int64_t cpu = task.cpu;
            int64_t wait = task.wait;
            read(task.file, cpu, wait);
            switch (task.kind) {
            case Kind::Main:
                frame.cpu += cpu - task.cpu;
                frame.runWait += wait - task.wait;
                break;
            case Kind::Raster:
                frame.rasterCpu += cpu - task.cpu;
                frame.rasterWait += wait - task.wait;
                break;
            case Kind::Other:
                frame.othersCpu += cpu - task.cpu;
                break;
            }
        }
        int64_t cpu = _serverCpu;
        int64_t wait = _serverWait;
        read(_server, cpu, wait);
        frame.serverCpu = cpu - _serverCpu;
        frame.serverWait = wait - _serverWait;
    }

private:
    enum class Kind { Main, Raster, Other };
    struct Task {
        int file;
        Kind kind;
        int64_t cpu;
        int64_t wait;
    };

    static std::string threadName(const std::string& folder)
    {
        char name[32] = {};
        const int file = open((folder + "/comm").c_str(), O_RDONLY | O_CLOEXEC);
        if (file >= 0) {
            [[maybe_unused]] const ssize_t length = ::read(file, name, sizeof name - 1);
            close(file);
        }
        return name;
    }

    // Leaves the figures as they were when the task is gone.
    static void read(int file, int64_t& cpu, int64_t& wait)
    {
        char text[96];
        const ssize_t length = file < 0 ? -1 : pread(file, text, sizeof text - 1, 0);
        if (length <= 0) {
            return;
        }
        text[length] = '\0';
        long long readCpu = 0;
        long long readWait = 0;
        if (std::sscanf(text, "%lld %lld", &readCpu, &readWait) == 2) {
            cpu = readCpu;
            wait = readWait;
        }
    }

    void closeThreads()
    {
        for (const Task& task : _threads) {
            close(task.file);
        }
        _threads.clear();
    }

    std::vector<Task> _threads;
    int _server = -1;
    int64_t _serverCpu = 0;
    int64_t _serverWait = 0;
};

class Recorder {
public:
    static Recorder& shared()
    {
        static Recorder recorder;
        return recorder;
    }

    // Whether the calling thread's calls are recorded now.
    static bool recording()
    {
        static thread_local const bool mainThread = gettid() == getpid();
        return mainThread && shared().active();
    }

    bool active() const { return _output != nullptr && !_written; }

    Frame& current() { return _frame; }

    void beginFrame(int64_t at)
    {
        _frame = Frame{};
        _frame.start = at;
        if (_frames.size() % kThreadListFrames == 0) {
            _scheduler.listThreads();
        }
        _scheduler.begin();
        _countsAtStart = preemptionsAndFaults();
    }

    void swapped(int64_t begin, int64_t end)
    {
        _frame.swapBegin = begin;
        _frame.swapEnd = end;
        _frame.swap += end - begin;
        ++_frame.swaps;
    }

    void polled(int64_t begin, int64_t end)
    {
        _frame.poll += end - begin;
        if (_frame.start == 0) {
            beginFrame(begin);
        }
        if (_frame.swaps == 0) {
            return;
        }
        _frame.end = end;
        _scheduler.end(_frame);
        const auto [preemptions, faults] = preemptionsAndFaults();
        _frame.preemptions = preemptions - _countsAtStart.first;
        _frame.faults = faults - _countsAtStart.second;
        _frames.push_back(_frame);
        if (_frames.size() >= _limit) {
            write();
            return;
        }
        _pacingPending = true;
        beginFrame(end);
    }

    // A main-thread sleep: the pacing sleep once per frame, else lock polling.
    void slept(int64_t begin, int64_t end)
    {
        if (!_pacingPending) {
            _frame.lockSleep += end - begin;
            return;
        }
        _pacingPending = false;
        _frames.back().pacing = end - begin;
        beginFrame(end);
    }

    void write()
    {
        if (!_output || _written) {
            return;
        }
        _written = true;
        FILE* file = std::fopen(_output, "w");
        if (!file) {
            std::fprintf(stderr, "frame_times: cannot write %s\n", _output);
            return;
        }
        const char* separator = "";
        for (const auto& [name, member] : kColumns) {
            std::fprintf(file, "%s%s", separator, name);
            separator = ",";
        }
        std::fputc('\n', file);
        for (const Frame& frame : _frames) {
            separator = "";
            for (const auto& [name, member] : kColumns) {
                std::fprintf(file, "%s%lld", separator, static_cast<long long>(frame.*member));
                separator = ",";
            }
            std::fputc('\n', file);
        }
        std::fclose(file);
    }

    ~Recorder() { write(); }

private:
    static constexpr size_t kThreadListFrames = 300;

    Recorder() : _output(std::getenv("FRAME_TIMES_OUTPUT")), _scheduler(std::getenv("FRAME_TIMES_SERVER_PID"))
    {
        if (const char* limit = std::getenv("FRAME_TIMES_FRAMES")) {
            _limit = std::strtoul(limit, nullptr, 10);
        }
        if (_limit == 0) {
            _limit = 3000;
        }
        _frames.reserve(_limit);
    }

    const char* _output;
    SchedulerTimes _scheduler;
    size_t _limit = 0;
    bool _written = false;
    bool _pacingPending = false;
    std::vector<Frame> _frames;
    Frame _frame;
    std::pair<int64_t, int64_t> _countsAtStart;
};

// Runs a wrapped call, adding its duration to one of the frame's totals.
template <typename Call>
auto timed(int64_t Frame::*total, Call call)
{
    if (!Recorder::recording()) {
        return call();
    }
    const int64_t begin = now();
    auto result = call();
    Recorder::shared().current().*total += now() - begin;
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
    if (Recorder::recording()) {
        Recorder::shared().current().uploadBytes += bytes;
        ++Recorder::shared().current().uploads;
    }
}

} // namespace

extern "C" {

int nanosleep(const timespec* duration, timespec* remaining)
{
    static auto* real = next<int(const timespec*, timespec*)>("nanosleep");
    if (!Recorder::recording()) {
        return real(duration, remaining);
    }
    const int64_t begin = now();
    const int result = real(duration, remaining);
    Recorder::shared().slept(begin, now());
    return result;
}

void glfwPollEvents()
{
    static auto* real = next<void()>("glfwPollEvents");
    if (!Recorder::recording()) {
        real();
        return;
    }
    const int64_t begin = now();
    real();
    Recorder::shared().polled(begin, now());
}

EGLBoolean eglSwapBuffers(EGLDisplay display, EGLSurface surface)
{
    static auto* real = next<EGLBoolean(EGLDisplay, EGLSurface)>("eglSwapBuffers");
    if (!Recorder::recording()) {
        return real(display, surface);
    }
    const int64_t begin = now();
    const EGLBoolean result = real(display, surface);
    Recorder::shared().swapped(begin, now());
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

void glTextureSubImage2D(GLuint texture, GLint level, GLint x, GLint y, GLsizei width, GLsizei height,
                         GLenum format, GLenum type, const void* pixels)
{
    static auto* real =
        next<void(GLuint, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*)>("glTextureSubImage2D");
    uploaded(int64_t{width} * height * pixelBytes(format, type));
    timed(&Frame::upload, [&] {
        real(texture, level, x, y, width, height, format, type, pixels);
        return 0;
    });
}

void glTextureSubImage3D(GLuint texture, GLint level, GLint x, GLint y, GLint z, GLsizei width, GLsizei height,
                         GLsizei depth, GLenum format, GLenum type, const void* pixels)
{
    static auto* real = next<void(GLuint, GLint, GLint, GLint, GLint, GLsizei, GLsizei, GLsizei, GLenum, GLenum,
                                  const void*)>("glTextureSubImage3D");
    uploaded(int64_t{width} * height * depth * pixelBytes(format, type));
    timed(&Frame::upload, [&] {
        real(texture, level, x, y, z, width, height, depth, format, type, pixels);
        return 0;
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
    static auto* real = next<void(GLuint, GLint, GLint, GLint, GLint, GLsizei, GLsizei, GLsizei, GLenum, GLenum,
                                  GLsizei, void*)>("glGetTextureSubImage");
    timed(&Frame::readback, [&] {
        real(texture, level, x, y, z, width, height, depth, format, type, size, pixels);
        return 0;
    });
}

void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    static auto* real = next<void(GLenum, GLsizei, GLenum, const void*)>("glDrawElements");
    if (Recorder::recording()) {
        ++Recorder::shared().current().draws;
    }
    real(mode, count, type, indices);
}

void glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    static auto* real = next<void(GLenum, GLint, GLsizei)>("glDrawArrays");
    if (Recorder::recording()) {
        ++Recorder::shared().current().draws;
    }
    real(mode, first, count);
}

int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    static auto* real = next<int(pthread_mutex_t*)>("pthread_mutex_lock");
    static auto* realTry = next<int(pthread_mutex_t*)>("pthread_mutex_trylock");
    if (!Recorder::recording()) {
        return real(mutex);
    }
    // Only a lock that is held elsewhere is timed; taking a free one costs
    // one try.
    const int tried = realTry(mutex);
    if (tried != EBUSY) {
        return tried;
    }
    ++Recorder::shared().current().lockWaits;
    return timed(&Frame::lockWait, [&] { return real(mutex); });
}

} // extern "C"
