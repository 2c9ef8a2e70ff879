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
    // What one row holds: a presented frame (with the passes before it that
    // presented nothing), or one pass of the run loop, presented or not.
    enum class Rows { presentedFrames, passes };

    static FrameRecorder& shared();

    // Whether the calling thread's calls are recorded now: the main thread's,
    // while an output is set and not yet written.
    static bool recording();

    Frame& current() { return _frame; }

    void swapped(int64_t begin, int64_t end);
    // A glfwPollEvents call, counted in the frame's time.
    void polled(int64_t begin, int64_t end);
    // A main-thread sleep: the pacing sleep once a pass, else lock polling.
    void slept(int64_t begin, int64_t end);
    // The top of a run-loop pass (its glfwWindowShouldClose): the pass
    // before ends here, at the start of its pacing sleep, and with it the
    // frame it presented (or, with rows of passes, the pass's row).
    void passBegins(int64_t at);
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
    // Adds the frame to the rows; false once the last row is written.
    bool pushFrame();

    const char* _output;
    Rows _rows = Rows::presentedFrames;
    SchedulerTimes _scheduler;
    size_t _limit = 3000;
    bool _written = false;
    // The main thread's last sleep inside the frame, for telling the
    // pacer's wait just before the present from the frame's own sleeps.
    int64_t _lastSleepBegin = 0;
    int64_t _lastSleepEnd = 0;
    std::vector<Frame> _frames;
    Frame _frame;
    std::pair<int64_t, int64_t> _countsAtStart;
};

} // namespace frame_times
