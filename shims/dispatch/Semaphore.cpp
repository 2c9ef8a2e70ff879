/*
 * Keeps a count of units under one mutex: signal adds a unit and notifies one waiter, while wait
 * sleeps until a unit is left, or returns 1 at once for Now.
 */
#include "dispatch/Semaphore.h"

namespace dispatch {

long Semaphore::wait(Timeout timeout)
{
    std::unique_lock lock(_mutex);
    if (_value <= 0 && timeout == Timeout::Now) {
        return 1;
    }
    ++_waiters;
    _available.wait(lock, [this] { return _value > 0; });
    --_waiters;
    --_value;
    return 0;
}

long Semaphore::signal()
{
    long woken = 0;
    {
        std::lock_guard lock(_mutex);
        ++_value;
        woken = _waiters > 0 ? 1 : 0;
    }
    _available.notify_one();
    return woken;
}

long Semaphore::value() const
{
    std::lock_guard lock(_mutex);
    return _value;
}

} // namespace dispatch
