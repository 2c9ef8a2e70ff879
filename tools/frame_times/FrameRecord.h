#pragma once

#include <time.h>

#include <cstdint>
#include <utility>

namespace frame_times {

// One frame of the run loop, times in nanoseconds on CLOCK_MONOTONIC.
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
    int64_t presentWait = 0;
    int64_t skippedSleep = 0;
    int64_t swaps = 0;
    // Pixels the frame's XShmPutImage calls put in the window (0 for a
    // swap of the GL surface): a frame drawn in part puts only that part.
    int64_t putPixels = 0;
    int64_t draws = 0;
    int64_t preemptions = 0;
    int64_t faults = 0;
};

// The CSV's columns, in order.
inline constexpr std::pair<const char*, int64_t Frame::*> kColumns[] = {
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
    {"present_wait", &Frame::presentWait},
    {"skipped_sleep", &Frame::skippedSleep},
    {"swaps", &Frame::swaps},
    {"put_pixels", &Frame::putPixels},
    {"draws", &Frame::draws},
    {"preemptions", &Frame::preemptions},
    {"faults", &Frame::faults},
};

// Now on CLOCK_MONOTONIC, the clock `perf record -k mono` stamps samples with.
inline int64_t now()
{
    timespec at{};
    clock_gettime(CLOCK_MONOTONIC, &at);
    return static_cast<int64_t>(at.tv_sec) * 1'000'000'000 + at.tv_nsec;
}

} // namespace frame_times
