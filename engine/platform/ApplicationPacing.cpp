#include "platform/ApplicationPacing.h"

#include <algorithm>
#include <thread>

namespace kite {

FramePacer::FramePacer()
    : FramePacer(
          [] {
              return std::chrono::duration_cast<std::chrono::microseconds>(
                  std::chrono::steady_clock::now().time_since_epoch());
          },
          [](std::chrono::microseconds duration) { std::this_thread::sleep_for(duration); })
{
}

FramePacer::FramePacer(Clock clock, Sleep sleep) : _clock(std::move(clock)), _sleep(std::move(sleep)) {}

void FramePacer::beginFrame()
{
    _start = _clock();
}

std::chrono::microseconds FramePacer::endFrame(int64_t intervalMilliseconds)
{
    const std::chrono::microseconds rest = remaining(_clock() - _start, intervalMilliseconds);
    if (rest.count() > 0) {
        _sleep(rest);
    }
    return rest;
}

std::chrono::microseconds FramePacer::remaining(std::chrono::microseconds elapsed, int64_t intervalMilliseconds)
{
    const std::chrono::microseconds interval(std::max<int64_t>(intervalMilliseconds, 0) * 1000);
    return std::clamp(interval - elapsed, std::chrono::microseconds(0), interval);
}

} // namespace kite
