/*
 * Collects the main thread's start-up times and writes them to a text file once. startupTimed()
 * asks recording() before it measures and hands each duration to add(); polled() marks the start
 * of the first frame, and swapped() ends the recording and writes the report. All of them share
 * the one recorder that shared() creates at its first use.
 */
#include "StartupRecorder.h"
#include "FrameRecord.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace frame_times {

namespace {

// The phases' names, in the order of StartupRecorder::Phase.
constexpr const char* kPhaseNames[StartupRecorder::phaseCount] = {
    "window (glfw)",    "GL context and surface", "shader compile and link",     "first draws (shader variants)",
    "fonts (FreeType)", "image decoding (PNG)",   "texture creation and upload", "history file (SQLite)",
    "USB (libusb)",
};

// The calling thread's CPU time and time runnable without a core since it
// began, from /proc/thread-self/schedstat; zeros when it cannot be read.
std::pair<int64_t, int64_t> threadSchedule()
{
    long long cpu = 0;
    long long wait = 0;
    if (FILE* file = std::fopen("/proc/thread-self/schedstat", "r")) {
        if (std::fscanf(file, "%lld %lld", &cpu, &wait) != 2) {
            cpu = wait = 0;
        }
        std::fclose(file);
    }
    return {cpu, wait};
}

} // namespace

StartupRecorder& StartupRecorder::shared()
{
    static StartupRecorder recorder;
    return recorder;
}

bool StartupRecorder::recording()
{
    // On Linux the main thread's id equals the process id. The answer is worked out once per
    // thread, which spares later calls the two lookups.
    static thread_local const bool mainThread = gettid() == getpid();
    return mainThread && shared()._output && !shared()._done;
}

StartupRecorder::StartupRecorder() : _output(std::getenv("FRAME_TIMES_STARTUP"))
{
    if (const char* exec = std::getenv("FRAME_TIMES_EXEC_NS")) {
        // Text that is not a number gives 0, which write() treats as no exec time.
        _exec = std::strtoll(exec, nullptr, 10);
    }
}

void StartupRecorder::polled(int64_t begin)
{
    // 0 stands for no poll yet, so later polls leave the first time in place.
    if (_firstPoll == 0) {
        _firstPoll = begin;
    }
}

void StartupRecorder::swapped(int64_t end)
{
    if (_done || !_output) {
        return;
    }
    // Set before writing, so a file that cannot be opened is not tried again at the next swap.
    _done = true;
    write(end);
}

void StartupRecorder::write(int64_t firstPresent) const
{
    FILE* file = std::fopen(_output, "w");
    if (!file) {
        std::fprintf(stderr, "frame_times: cannot write %s\n", _output);
        return;
    }
    const auto ms = [](int64_t nanoseconds) { return static_cast<double>(nanoseconds) / 1e6; };
    // With exec at 1000 ms, the first poll at 1200 and the present at 1250, the report gives
    // 250.0, 200.0 and 50.0. Without an exec time it gives 50.0, 0.0 and 50.0.
    const int64_t start = _exec > 0 ? _exec : _firstPoll;
    // Reads the schedule of the thread that called swapped(), so the two lines below hold for the
    // main thread only if it made that call.
    const auto [cpu, wait] = threadSchedule();
    std::fprintf(file, "exec to first present %.1f\n", ms(firstPresent - start));
    std::fprintf(file, "main thread's CPU time %.1f\n", ms(cpu));
    std::fprintf(file, "main thread runnable, waiting for a core %.1f\n", ms(wait));
    std::fprintf(file, "exec to the first frame's start %.1f\n", ms(_firstPoll - start));
    std::fprintf(file, "first frame %.1f\n", ms(firstPresent - _firstPoll));
    for (size_t phase = 0; phase < phaseCount; ++phase) {
        std::fprintf(file, "  %s %.1f\n", kPhaseNames[phase], ms(_phases[phase]));
    }
    std::fclose(file);
}

} // namespace frame_times
