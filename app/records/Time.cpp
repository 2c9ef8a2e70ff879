/*
 * Reads wall and monotonic clocks as whole counts; duration_cast and the division drop fractions,
 * so 1999 microseconds become 1 millisecond.
 */
#include "records/Time.h"

#include <chrono>

int64_t systemClockMicroseconds()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t currentTimeMillis() { return systemClockMicroseconds() / 1000; }

int64_t monotonicMillis()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
