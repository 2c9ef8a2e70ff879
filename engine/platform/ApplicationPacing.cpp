#include "platform/ApplicationPacing.h"

#include <thread>

namespace kite {

FramePacer::FramePacer()
    : FramePacer(
          [] {
              return std::chrono::duration_cast<std::chrono::microseconds>(
                  std::chrono::steady_clock::now().time_since_epoch());
          },
          [](std::chrono::microseconds duration) { std::this_thread::sleep_for(duration); })
{}

FramePacer::FramePacer(Clock clock, Sleep sleep) : _clock(std::move(clock)), _sleep(std::move(sleep)) {}

void FramePacer::beginFrame()
{
    const std::chrono::microseconds start = _clock();
    const bool afterPresentWait = _presentWaited;
    _presentWaited = false;
    // Keeping the grid after a wake-up later than the slack would shorten
    // the next interval by as much as this one ran long. After a wait
    // before the present, the wake-up was judged there.
    if (!_deadline || (!afterPresentWait && start - *_deadline > wakeSlack)) {
        _deadline = start;
    }
}

std::chrono::microseconds FramePacer::waitForPresent(int64_t intervalMilliseconds)
{
    // A second present in one pass is shown at once: the pass's deadline
    // has been waited for.
    if (_presentWaited) {
        return std::chrono::microseconds(0);
    }
    const std::chrono::microseconds rest = sleepUntilNextDeadline(intervalMilliseconds);
    const std::chrono::microseconds woken = _clock();
    if (woken - *_deadline > wakeSlack) {
        _deadline = woken;
    }
    _presentWaited = true;
    return rest;
}

std::chrono::microseconds FramePacer::endFrame(int64_t intervalMilliseconds)
{
    if (_presentWaited) {
        return std::chrono::microseconds(0);
    }
    return sleepUntilNextDeadline(intervalMilliseconds);
}

std::chrono::microseconds FramePacer::sleepUntilNextDeadline(int64_t intervalMilliseconds)
{
    const std::chrono::microseconds now = _clock();
    // A changed interval starts a grid of its own from this pass.
    if (!_deadline || (_interval && *_interval != intervalMilliseconds)) {
        _deadline = now;
    }
    _interval = intervalMilliseconds;
    _deadline = nextDeadline(*_deadline, now, std::chrono::milliseconds(intervalMilliseconds));
    const std::chrono::microseconds rest = *_deadline - now;
    if (rest.count() > 0) {
        _sleep(rest);
    }
    return rest;
}

std::chrono::microseconds FramePacer::nextDeadline(std::chrono::microseconds previous, std::chrono::microseconds now,
                                                   std::chrono::microseconds interval)
{
    if (interval.count() < 1) {
        return now;
    }
    const std::chrono::microseconds next = previous + interval;
    if (next - now > interval) {
        return now + interval;
    }
    return next > now ? next : now;
}

} // namespace kite
