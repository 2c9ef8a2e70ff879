/*
 * Waits for a mutex by polling try_lock, sleeping between failed attempts.
 */
#include "records/StateLock.h"

#include <chrono>
#include <thread>

void lockMutexPolling(std::mutex& mutex)
{
    while (!mutex.try_lock())
        std::this_thread::sleep_for(std::chrono::microseconds(100));
}
