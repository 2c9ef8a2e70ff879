#include "FrameRecorder.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace frame_times {

namespace {

// The calling thread's involuntary context switches and page faults so far.
std::pair<int64_t, int64_t> preemptionsAndFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return {usage.ru_nivcsw, usage.ru_minflt + usage.ru_majflt};
}

} // namespace

FrameRecorder& FrameRecorder::shared()
{
    static FrameRecorder recorder;
    return recorder;
}

bool FrameRecorder::recording()
{
    static thread_local const bool mainThread = gettid() == getpid();
    return mainThread && shared().active();
}

FrameRecorder::FrameRecorder()
    : _output(std::getenv("FRAME_TIMES_OUTPUT")), _scheduler(std::getenv("FRAME_TIMES_SERVER_PID"))
{
    if (const char* rows = std::getenv("FRAME_TIMES_ROWS"); rows && std::strcmp(rows, "passes") == 0) {
        _rows = Rows::passes;
    }
    if (const char* limit = std::getenv("FRAME_TIMES_FRAMES")) {
        if (const size_t frames = std::strtoul(limit, nullptr, 10); frames > 0) {
            _limit = frames;
        }
    }
    _frames.reserve(_limit);
}

FrameRecorder::~FrameRecorder() { write(); }

void FrameRecorder::beginFrame(int64_t at)
{
    _frame = Frame{};
    _frame.start = at;
    _lastSleepEnd = 0;
    if (_frames.size() % kThreadListFrames == 0) {
        _scheduler.listThreads();
    }
    _scheduler.begin();
    _countsAtStart = preemptionsAndFaults();
}

void FrameRecorder::swapped(int64_t begin, int64_t end)
{
    // A sleep that ends right before the swap is the pacer's wait for the
    // present's deadline, not time the frame's work waited for.
    constexpr int64_t presentWaitGap = 1'000'000;
    if (_lastSleepEnd != 0 && begin - _lastSleepEnd < presentWaitGap) {
        const int64_t wait = _lastSleepEnd - _lastSleepBegin;
        _frame.lockSleep -= wait;
        _frame.presentWait += wait;
    }
    _lastSleepEnd = 0;
    _frame.swapBegin = begin;
    _frame.swapEnd = end;
    _frame.swap += end - begin;
    ++_frame.swaps;
}

bool FrameRecorder::pushFrame()
{
    _scheduler.end(_frame);
    const auto [preemptions, faults] = preemptionsAndFaults();
    _frame.preemptions = preemptions - _countsAtStart.first;
    _frame.faults = faults - _countsAtStart.second;
    _frames.push_back(_frame);
    if (_frames.size() >= _limit) {
        write();
        return false;
    }
    return true;
}

void FrameRecorder::polled(int64_t begin, int64_t end)
{
    _frame.poll += end - begin;
    if (_frame.start == 0) {
        beginFrame(begin);
    }
}

void FrameRecorder::passBegins(int64_t at)
{
    if (_frame.start == 0) {
        beginFrame(at);
        return;
    }
    // The pass before ended with the pacer's sleep when a sleep ended just
    // before this pass began; its work ended where that sleep began.
    constexpr int64_t pacingGap = 250'000;
    const bool paced = _lastSleepEnd != 0 && at - _lastSleepEnd < pacingGap;
    const int64_t pacing = paced ? _lastSleepEnd - _lastSleepBegin : 0;
    _frame.lockSleep -= pacing;
    _lastSleepEnd = 0;
    if (_rows == Rows::presentedFrames && _frame.swaps == 0) {
        // A pass before the frame presented nothing: its pacing sleep is
        // no time the frame's work waited for.
        _frame.skippedSleep += pacing;
        return;
    }
    _frame.end = paced ? _lastSleepBegin : at;
    _frame.pacing = pacing;
    if (!pushFrame()) {
        return;
    }
    beginFrame(at);
}

void FrameRecorder::slept(int64_t begin, int64_t end)
{
    _frame.lockSleep += end - begin;
    _lastSleepBegin = begin;
    _lastSleepEnd = end;
}

void FrameRecorder::write()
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

} // namespace frame_times
