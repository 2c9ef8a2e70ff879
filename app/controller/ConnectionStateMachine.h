#pragma once

#include "controller/LinkState.h"
#include "protocols/ConfiguredDeviceSecrets.h"

#include <cstdint>
#include <functional>
#include <string>

class AccessoryProtocol;
struct ControllerServices;
class DataLogWriter;
class DemoReplay;
class LinkWatch;
struct DeviceControllerState;
class StreamStartSteps;

// The connection thread's loop and its tick. While a capture replays the
// link starts over at every tick; with a link and a device the tick walks
// the conversation with the instrument one state (LinkState) at a time:
// discover, authentication, settings, stream start, the streaming
// requests, the battery query, the stream stop and a pending change; an
// SSID scan's phases are timed, and an instrument that stays silent is said
// to be. Without an instrument it runs the demo replay instead, except
// while an instrument that left the bus may come back.
//
// Only the connection thread runs it (tests with the thread stopped call
// tick() directly), and only it touches the secrets and the tick's time.
// The record is shared with the USB I/O thread, whose replies move the
// state on, and with the main thread's steering: a step of the tick moves
// the state only from the state it started from (moveState), so that a
// reply or a steering operation that changed it meanwhile wins; a pending
// change is settled under the steeringMutex.
class ConnectionStateMachine {
public:
    // How long an instrument may leave the link waiting before it is said
    // not to answer: a slow instrument answers its discover and its
    // authentication well within it.
    static constexpr int64_t instrumentSilenceBoundMs = 15000;

    ConnectionStateMachine(const ControllerServices& services, DeviceControllerState& controller,
                           StreamStartSteps& streamStart, DemoReplay& demo, DataLogWriter& dataLog,
                           LinkWatch& linkWatch);

    // The thread's body: ticks, each paced to 100 ms with an instrument and
    // 50 ms without, until the record's threadStopRequested; idles while the
    // interface runs no scene. Clears threadRunning as it ends.
    void runThread();
    // One tick without its pacing sleep: the replay reset, or the device
    // path with a link and device, else the demo path (which waits while
    // the link reopens an instrument).
    void tick();

private:
    void runReplayReset();
    // While a departed instrument is awaited: true, having given it up,
    // once the reconnection bound has passed, a restart was asked for or
    // the link was paused.
    bool returnWaitEnds();
    // The instrument awaited is given up: its line goes, its data log is
    // closed, the link may take another device, and it no longer counts as
    // connected, so that the demo (or what the person picked) takes the
    // views and its recording is kept as at any new connection.
    void giveUpReturn();
    // The demo's traces cleared from the views and the live history's
    // replay, as the demo stops for an instrument.
    void clearDemoFromViews();
    void runDevicePath();
    void runSsidScanTiming();
    void runBatteryQuery(bool attachedThisTick);
    void runDeviceState();
    void runStreamStart();
    void runStreamingRequests();
    void runWaitingState(LinkState state, LinkState onExpiry);
    // Sends a command with the settings tag and waits for its reply; false
    // when the command could not be built or queued.
    bool sendAndAwait(LinkState sending, LinkState waiting, int size,
                      const std::function<int(uint8_t*, unsigned)>& build);
    bool moveState(LinkState from, LinkState to);
    // The ticks a reply may take, counted down in the record.
    void setCountdown(int ticks);
    // With step a non-zero countdown is decremented; true when it is 0
    // before or after the step.
    bool tickCountdown(bool step);
    // Stops the link after a failed authentication, says why on the screen
    // and clears the "Connecting…" notice.
    void haltAuthentication(bool refused);
    // While halted: true until the secrets file named changes, which
    // starts the conversation over.
    bool authenticationStaysHalted();
    // What is missing and where it is set, or that the answer was refused.
    std::string authenticationFailureLine(bool refused) const;
    // An instrument that leaves the link waiting longer than
    // instrumentSilenceBoundMs (no discover reply, one of a family this
    // program does not know, no authentication status) is said once to be
    // silent, on screen and on stderr, and the "Connecting…" notice goes so
    // that the window can be used; the link keeps asking, and an answer
    // that comes later connects as usual.
    void noteInstrumentSilence(bool attachedThisTick);
    // An instrument whose discover reply was not taken (a family this
    // program does not know, a calibration that cannot be used) is told
    // once per plug-in, on screen and on stderr, naming what it gave; the
    // "Connecting…" notice goes, and the link keeps asking.
    void noteRefusedReply(bool attachedThisTick);
    // How many ticks the link waits for a discover reply: longer each
    // time for an instrument whose reply was refused.
    int discoverReplyTicks();
    void sendSsidScanRequests(AccessoryProtocol& protocol);

    const ControllerServices& services_;
    DeviceControllerState& controller_;
    StreamStartSteps& streamStart_;
    DemoReplay& demo_;
    DataLogWriter& dataLog_;
    LinkWatch& linkWatch_;
    ConfiguredDeviceSecrets deviceSecrets_;
    int64_t tickTime_ = 0; // start of the running tick
    // Whether the last tick ran the demo.
    bool demoShown_ = false;
};
