#pragma once

#include "FrameRecord.h"
#include "SchedulerTimes.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace frame_times {

// Cuts the main thread's calls into frames and writes them as CSV (see
// FrameTimesPreload.cpp for where a frame begins and ends).
class FrameRecorder {
public:
    static FrameRecorder& shared();

    // Whether the calling thread's calls are recorded now: the main thread's,
    // while an output is set and not yet written.
    static bool recording();

    Frame& current() { return _frame; }

    void swapped(int64_t begin, int64_t end);
    // A glfwPollEvents call; the first after a swap ends the frame.
    void polled(int64_t begin, int64_t end);
    // A main-thread sleep: the pacing sleep once per frame, else lock polling.
    void slept(int64_t begin, int64_t end);
    // Writes the frames recorded so far, once.
    void write();

    ~FrameRecorder();
    FrameRecorder(const FrameRecorder&) = delete;
    FrameRecorder& operator=(const FrameRecorder&) = delete;

private:
    static constexpr size_t kThreadListFrames = 300;

    FrameRecorder();
    bool active() const { return _output != nullptr && !_written; }
    void beginFrame(int64_t at);

    const char* _output;
    SchedulerTimes _scheduler;
    size_t _limit = 3000;
    bool _written = false;
    bool _pacingPending = false;
    // The main thread's last sleep inside the frame, for telling the
    // pacer's wait just before the present from the frame's own sleeps.
    int64_t _lastSleepBegin = 0;
    int64_t _lastSleepEnd = 0;
    std::vector<Frame> _frames;
    Frame _frame;
    std::pair<int64_t, int64_t> _countsAtStart;
};

} // namespace frame_times
