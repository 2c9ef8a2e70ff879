#pragma once

#include <cstddef>
#include <cstdint>

#include "FrameRecord.h"

namespace frame_times {

// Where the main thread's time goes from exec to the first presented frame:
// the time inside the wrapped library calls of each phase, and the edges.
// Written once, when the first swap returns, to FRAME_TIMES_STARTUP as
// "name milliseconds" lines; FRAME_TIMES_EXEC_NS is the exec time on
// CLOCK_MONOTONIC (the caller's clock before it started the program).
class StartupRecorder {
public:
    enum Phase : size_t { window, context, shaders, draws, fonts, images, textures, history, usb, phaseCount };

    static StartupRecorder& shared();

    // Whether the calling thread's calls count now: the main thread's,
    // while an output is set and the first frame is not yet presented.
    static bool recording();

    void add(Phase phase, int64_t nanoseconds) { _phases[phase] += nanoseconds; }
    // A glfwPollEvents call; the first one begins the director's first frame.
    void polled(int64_t begin);
    // An eglSwapBuffers return; the first one writes the figures.
    void swapped(int64_t end);

    StartupRecorder(const StartupRecorder&) = delete;
    StartupRecorder& operator=(const StartupRecorder&) = delete;

private:
    StartupRecorder();
    void write(int64_t firstPresent) const;

    const char* _output;
    int64_t _exec = 0;
    int64_t _firstPoll = 0;
    bool _done = false;
    int64_t _phases[phaseCount] = {};
};

// Runs a wrapped call, adding its duration to a start-up phase.
template <typename Call>
auto startupTimed(StartupRecorder::Phase phase, Call call)
{
    if (!StartupRecorder::recording()) {
        return call();
    }
    const int64_t begin = now();
    auto result = call();
    StartupRecorder::shared().add(phase, now() - begin);
    return result;
}

} // namespace frame_times
