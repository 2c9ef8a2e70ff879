#pragma once

#include <mutex>

// The one way application code takes a shared lock: try to lock, and while
// the mutex is busy sleep 100 microseconds and try again. There is no
// time-out; release with a plain unlock.
void lockMutexPolling(std::mutex& mutex);
