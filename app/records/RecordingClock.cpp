#include "records/RecordingClock.h"

#include "records/Time.h"

int64_t recordingTimeMillis()
{
    static RecordingClock clock;
    // The wall clock first: the offset then comes out a little low, never
    // high, so the held offset does not creep ahead with each read.
    const int64_t wall = currentTimeMillis();
    return clock.stamp(wall, monotonicMillis());
}
