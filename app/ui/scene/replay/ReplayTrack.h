#pragma once

#include <cstdint>

// The mapping between the replay time bar's track and the history window.
// Times are 64-bit milliseconds since the epoch; offsets along the track are
// worked out in double precision and only then added to the window's start,
// so that a position on a day-long track never rounds by whole minutes.
struct ReplayTrack {
    int64_t start = 0; // time at the left end of the track
    int64_t end = 0;   // time at the right end: the window's end
    float x = 0.0f;    // left end of the track, in points
    float width = 0.0f;

    // The x of a time on the track (not clamped).
    float xOf(int64_t timeMs) const;
    // The time under an x on the track (not clamped).
    int64_t timeAt(float trackX) const;
};

// Where the track starts for a window [windowStart, windowEnd]: windows
// shorter than the longest display span show on the next longer one, those
// up to six hours on a six-hour track ending at the window's end, longer
// windows whole.
int64_t replayTrackStart(int64_t windowStart, int64_t windowEnd);

// What a released drag writes back into the replay clock.
struct ReplayRelease {
    int64_t rangeStart = 0;
    int64_t rangeEnd = 0;
    int64_t play = 0;
    bool rangeStartFollows = false; // the start marker sits at the track's left end
    bool rangeEndFollows = false;   // the end marker sits at the track's right end
    bool playFollows = false;       // the play marker sits at the track's right end
};

// The clock values for markers at startX, endX and playX on a track taken
// when the drag began; the range is held inside the current window.
ReplayRelease releaseReplayMarkers(const ReplayTrack& track, float startX, float endX, float playX, int64_t windowStart,
                                   int64_t windowEnd);
