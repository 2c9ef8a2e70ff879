#pragma once

#include <cstdint>
#include <functional>
#include <memory>

// What the connection thread asks of the world around it: the time, a
// pause, whether the interface runs a scene yet, and a history reload of
// the main scene. Tests give a fake one so that ticks run in microseconds
// and can be driven one by one.
class ConnectionEnvironment {
public:
    virtual ~ConnectionEnvironment() = default;

    // Milliseconds since the Unix epoch, what the timeline is stamped
    // with: the system's is the recording clock (records/RecordingClock.h),
    // the wall clock's time that never steps back.
    virtual int64_t wallClockNow() = 0;
    // Milliseconds on a monotonic clock: every interval, countdown and
    // pacing of the link, which a wall clock set back must not hold up.
    virtual int64_t monotonicNow() = 0;
    virtual void sleepMs(int64_t milliseconds) = 0;
    // True once the director runs a scene; the thread idles until then.
    virtual bool isSceneRunning() = 0;
    // Asks the running scene, when it is the main scene, to reload the
    // history window.
    virtual void requestHistoryReload() = 0;
};

// The system's wall and monotonic clocks, a real sleep and the director's
// running scene. A history reload calls reloadHistory, which start-up points
// at the main scene; without one it does nothing.
std::shared_ptr<ConnectionEnvironment> systemConnectionEnvironment(std::function<void()> reloadHistory = {});
