/*
 * Measures how long the program's threads and one other process ran and waited for a core during a
 * frame, as the difference of two schedstat readings. listThreads() opens a descriptor per thread
 * and sorts the threads into kinds, begin() stores a reading in each entry, and end() reads the
 * same descriptors again and puts the differences into the frame. The calls belong in that order;
 * a thread started after listThreads() is not counted until the next listing.
 */
#include "SchedulerTimes.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace frame_times {

SchedulerTimes::SchedulerTimes(const char* serverPid)
{
    if (serverPid) {
        const std::string path = std::string("/proc/") + serverPid + "/schedstat";
        _server = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
}

SchedulerTimes::~SchedulerTimes()
{
    closeThreads();
    if (_server >= 0) {
        close(_server);
    }
}

void SchedulerTimes::listThreads()
{
    closeThreads();
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) {
        return;
    }
    // Whichever thread calls listThreads() is the one counted as Main.
    const pid_t self = gettid();
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        const std::string folder = std::string("/proc/self/task/") + entry->d_name;
        const int stats = open((folder + "/schedstat").c_str(), O_RDONLY | O_CLOEXEC);
        // A thread can exit between readdir() and open(); it is then left out.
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

void SchedulerTimes::begin()
{
    for (Task& task : _threads) {
        read(task.file, task.cpu, task.wait);
    }
    read(_server, _serverCpu, _serverWait);
}

void SchedulerTimes::end(Frame& frame) const
{
    for (const Task& task : _threads) {
        // Starting from the stored reading makes the difference 0 when read() fails. With 5000000
        // stored and 7500000 read, the frame gains 2500000 ns.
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
    // The server's times replace what the frame held, while the threads' times above add to it.
    frame.serverCpu = cpu - _serverCpu;
    frame.serverWait = wait - _serverWait;
}

std::string SchedulerTimes::threadName(const std::string& folder)
{
    char name[32] = {};
    const int file = open((folder + "/comm").c_str(), O_RDONLY | O_CLOEXEC);
    if (file >= 0) {
        [[maybe_unused]] const ssize_t length = ::read(file, name, sizeof name - 1);
        close(file);
    }
    return name;
}

void SchedulerTimes::read(int file, int64_t& cpu, int64_t& wait)
{
    char text[96];
    // Offset 0 makes the kernel produce the figures anew on each call, so the descriptor can stay
    // open between snapshots.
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

void SchedulerTimes::closeThreads()
{
    for (const Task& task : _threads) {
        close(task.file);
    }
    _threads.clear();
}

} // namespace frame_times
