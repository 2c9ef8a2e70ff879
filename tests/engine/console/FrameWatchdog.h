#pragma once

// Runs a test's frames under a bound. A frame that takes longer fails the
// test and runs the release given (closing the test's clients, so that a
// send blocked on one of them fails and the frame returns); a frame that
// still does not return within the bound again ends the program, so that a
// hang always fails in time.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace kite::test {

class FrameWatchdog {
public:
    FrameWatchdog(std::chrono::seconds bound, std::function<void()> release)
        : _bound(bound), _release(std::move(release)), _thread([this] { watch(); })
    {}
    ~FrameWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _ending = true;
        }
        _changed.notify_all();
        _thread.join();
    }
    FrameWatchdog(const FrameWatchdog&) = delete;
    FrameWatchdog& operator=(const FrameWatchdog&) = delete;

    void run(const std::function<void()>& frame)
    {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _deadline = std::chrono::steady_clock::now() + _bound;
            ++_frame;
        }
        _changed.notify_all();
        frame();
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _deadline.reset();
        }
        _changed.notify_all();
    }

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock(_mutex);
        while (!_ending) {
            if (!_deadline) {
                _changed.wait(lock);
                continue;
            }
            const unsigned frame = _frame;
            const auto deadline = *_deadline;
            if (_changed.wait_until(lock, deadline, [&] { return _ending || _frame != frame || !_deadline; })) {
                continue;
            }
            ADD_FAILURE() << "a frame ran longer than " << _bound.count() << " s";
            lock.unlock();
            _release();
            lock.lock();
            if (!_changed.wait_for(lock, _bound, [&] { return _ending || _frame != frame || !_deadline; })) {
                std::fputs("FrameWatchdog: a frame still runs after its clients were closed\n", stderr);
                std::abort();
            }
        }
    }

    const std::chrono::seconds _bound;
    const std::function<void()> _release;
    std::mutex _mutex;
    std::condition_variable _changed;
    std::optional<std::chrono::steady_clock::time_point> _deadline;
    unsigned _frame = 0;
    bool _ending = false;
    std::thread _thread;
};

} // namespace kite::test
