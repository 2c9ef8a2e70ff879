#pragma once

#include "FrameRecord.h"

#include <string>
#include <vector>

namespace frame_times {

// CPU and run-queue time of the program's threads and of the X server
// between two snapshots, from /proc/<task>/schedstat.
class SchedulerTimes {
public:
    // `serverPid` names the X server's process; null leaves it out.
    explicit SchedulerTimes(const char* serverPid);
    ~SchedulerTimes();

    // Lists the program's threads again; call before a snapshot.
    void listThreads();
    // The snapshot a frame starts with.
    void begin();
    // Adds what each kind of thread took since begin() to the frame.
    void end(Frame& frame) const;

    SchedulerTimes(const SchedulerTimes&) = delete;
    SchedulerTimes& operator=(const SchedulerTimes&) = delete;

private:
    enum class Kind { Main, Raster, Other };
    struct Task {
        int file;
        Kind kind;
        int64_t cpu;
        int64_t wait;
    };

    static std::string threadName(const std::string& folder);
    // Leaves the figures as they were when the task is gone.
    static void read(int file, int64_t& cpu, int64_t& wait);
    void closeThreads();

    std::vector<Task> _threads;
    int _server = -1;
    int64_t _serverCpu = 0;
    int64_t _serverWait = 0;
};

} // namespace frame_times
