#pragma once

#include <condition_variable>
#include <mutex>

namespace dispatch {

// libdispatch's counting semaphore: wait takes a unit (blocking forever or
// giving up at once), signal gives one back and wakes a waiter.
class Semaphore {
public:
    enum class Timeout { Now, Forever };

    explicit Semaphore(long value) : _value(value) {}
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // 0 when a unit was taken, non-zero when Now found none.
    long wait(Timeout timeout);
    // Non-zero when a waiter was woken.
    long signal();
    long value() const;

private:
    mutable std::mutex _mutex;
    std::condition_variable _available;
    long _value;
    long _waiters = 0;
};

} // namespace dispatch
