/*
 * Converts between replay times and positions on the bar's track, picks the track's start, and
 * turns released markers into clock values. The release reads its markers through timeAt, which
 * undoes xOf up to rounding when span and width are positive.
 */
#include "ui/scene/replay/ReplayTrack.h"

#include "ui/views/common/DisplayTimeSpans.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int64_t sixHoursMs = 21'600'000;
constexpr float leftFollowFraction = 0.01f;
constexpr float rightFollowFraction = 0.99f;

} // namespace

float ReplayTrack::xOf(int64_t timeMs) const
{
    const double span = static_cast<double>(end - start);
    // An empty or reversed span puts every time at the left end, which also avoids dividing by
    // zero.
    if (!(span > 0.0))
        return x;
    return x + static_cast<float>(static_cast<double>(timeMs - start) * width / span);
}

int64_t ReplayTrack::timeAt(float trackX) const
{
    if (!(width > 0.0f))
        return start;
    const double msPerPoint = static_cast<double>(end - start) / width;
    return start + std::llround((static_cast<double>(trackX) - x) * msPerPoint);
}

int64_t replayTrackStart(int64_t windowStart, int64_t windowEnd)
{
    int64_t trackStart = windowEnd - windowStart >= sixHoursMs ? windowStart : windowEnd - sixHoursMs;
    if (windowEnd >= windowStart) {
        const int64_t seconds = (windowEnd - windowStart) / 1000;
        for (const DisplayTimeSpan& span : displayTimeSpans) {
            // The comparison is strict and in whole seconds, so a window exactly as long as a span
            // takes a longer one.
            if (span.seconds > seconds) {
                trackStart = windowEnd - span.seconds * 1000;
                break;
            }
        }
    }
    return trackStart;
}

ReplayRelease releaseReplayMarkers(const ReplayTrack& track, float startX, float endX, float playX, int64_t windowStart,
                                   int64_t windowEnd)
{
    ReplayRelease r;
    r.rangeStart = std::max(track.timeAt(startX), windowStart);
    r.rangeEnd = std::min(track.timeAt(endX), windowEnd);
    r.play = track.timeAt(playX);
    // With x 10 and width 300, the start follows up to 13 and the end from 307.
    r.rangeStartFollows = startX <= track.x + leftFollowFraction * track.width;
    r.rangeEndFollows = endX >= track.x + rightFollowFraction * track.width;
    r.playFollows = playX >= track.x + rightFollowFraction * track.width;
    return r;
}
