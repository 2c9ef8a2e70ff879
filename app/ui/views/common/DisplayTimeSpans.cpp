/*
 * Searches the table of window lengths, relying on its rising order; the given length need not be
 * an entry.
 */
#include "ui/views/common/DisplayTimeSpans.h"

const DisplayTimeSpan& displayTimeSpanFor(int64_t seconds)
{
    const DisplayTimeSpan* found = &displayTimeSpans.front();
    for (const DisplayTimeSpan& span : displayTimeSpans)
        if (span.seconds <= seconds)
            found = &span;
    return *found;
}

int64_t shorterDisplaySpan(int64_t seconds)
{
    // Later matches replace earlier ones: 200 gives 180, 180 gives 120, and 60 stays 60.
    int64_t shorter = displayTimeSpans.front().seconds;
    for (const DisplayTimeSpan& span : displayTimeSpans)
        if (span.seconds < seconds)
            shorter = span.seconds;
    return shorter;
}

int64_t longerDisplaySpan(int64_t seconds)
{
    // The first longer entry is also the nearest.
    for (const DisplayTimeSpan& span : displayTimeSpans)
        if (span.seconds > seconds)
            return span.seconds;
    return displayTimeSpans.back().seconds;
}
