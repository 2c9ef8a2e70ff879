#pragma once

#include <cstdint>

struct ControllerServices;
struct DeviceControllerState;
class HistoryDatabase;

// The steps the live and the demo stream start share: what a new stream
// does to the traces, the live history and the timeline. The state machine
// and the demo replay call them from the connection thread (tests with the
// thread stopped call them directly); they take the application state's
// locks where they touch what the views read, and ask the main scene for a
// history reload through the environment.
class StreamStartSteps {
public:
    StreamStartSteps(const ControllerServices& services, DeviceControllerState& controller);

    // What a stream start's trace reset means for the live history: its
    // traces cleared (a clear event, after which a replay shows nothing
    // earlier), or the history resumed after a capture's replay, whose
    // earlier events the views load again.
    enum class TraceReset { cleared, resumed };
    // The traces and access points reset under the three locks (keeping
    // the access points when asked), the amplitude axis back to the band
    // (raised to the kept access points), and then a clear event recorded,
    // or, when resumed, the main scene asked to reload the history.
    void resetTracesForStreamStart(TraceReset reset);
    // The live history emptied, after what an instrument recorded in it was
    // kept as a capture (said on screen), and the main scene asked to reload
    // it. A recording that could not be kept is not emptied: the history
    // goes on recording after it (said on screen), and its timeline is
    // kept: false then.
    bool resetLiveHistory();
    // Where a stream comes from.
    enum class StreamSource { instrument, demo };
    // At the first stream after the link started over: true, consuming the
    // mark, when it only resumes after a capture's replay with the same kind
    // of source as the live history holds, which then goes on with its
    // earlier events.
    bool resumesLiveHistory(StreamSource source);
    // How long an instrument may be away and its stream still go on with
    // the live history it left.
    static constexpr int64_t reconnectionBoundMs = 120000;
    // At the first stream after a connection: true, consuming the mark and
    // the first-stream flag, when the instrument is the one that last left
    // while its stream was in the live history (the same family and
    // identity) and came back within reconnectionBoundMs: its stream goes
    // on with that history, with a gap in time, no clear and no capture.
    bool continuesDepartedInstrument();
    // The five timeline times to now, a 300 s span, following the data.
    void resetTimeline();
    // Settings recorded as a history event when the live history is open.
    void recordSettingsInHistory();

private:
    // The live history's recording kept as a capture named by the time of
    // its last event, as a crashed session's is, and the live history
    // started again; said on screen either way. False when it could not be
    // kept: the live history then holds it still.
    bool keepInstrumentRecording(HistoryDatabase& history);

    const ControllerServices& services_;
    DeviceControllerState& controller_;
};
