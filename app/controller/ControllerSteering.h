#pragma once

#include "controller/LinkState.h"

#include <cstdint>
#include <functional>

class AccessoryProtocolSondu25_v2;
struct ControllerServices;
struct DeviceControllerState;

// The steering operations of the menus and the main scene: they set the
// link's state and the record's pending-change protocol, which the state
// machine (or the demo replay) then carries out at its next tick, and send
// the family-10 commands that go outside the state machine.
//
// The main thread calls them. Each change of the state and of the pending
// change holds the record's steeringMutex, which the connection thread also
// holds while it settles a pending change, so that a change requested at
// that moment is neither lost nor taken twice.
class ControllerSteering {
public:
    ControllerSteering(const ControllerServices& services, DeviceControllerState& controller);

    // Sets the link's state; `discover` also forgets the identification and
    // any resume after a replay.
    void setConnectionState(LinkState state);
    // With a ready instrument: the stream stopped, no change pending.
    void pauseStreaming();
    // With a ready instrument: the settings sent again (restart), or the
    // stream asked for again.
    void resumeStreaming(bool restart, bool clearTraces, bool keepAccessPoints);
    // With a ready instrument: the stream stopped for a pending change,
    // which resends the settings when asked (and keeps a resend and a
    // clearing still waiting to be sent); the second also starts an SSID
    // scan phase.
    void requestSettingsChange(bool resendSettings, bool clearTraces, bool keepAccessPoints);
    void requestSettingsChangeWithSsidScan(bool resendSettings, bool clearTraces, bool keepAccessPoints);
    // The battery asked for at the state machine's next chance.
    void requestBatteryVoltage();

    // One family-10 command sent at once, outside the state machine; only
    // with a link, a device and a protocol that scans for access points.
    void sendSsidScanRequest2p4GHz();
    void sendSsidScanRequest5GHz();
    void sendSsidScanRequestAllChannels();
    void sendStreamControlStop();  // AA 04 06 02
    void sendStreamControlStart(); // AA 04 06 01
    using Family10Builder = std::function<int(AccessoryProtocolSondu25_v2&, uint8_t*, unsigned)>;

private:
    void requestChange(bool resendSettings, bool clearTraces, bool keepAccessPoints, bool withSsidScan);
    void sendFamily10Command(const Family10Builder& build, int size, bool recordTime);

    const ControllerServices& services_;
    DeviceControllerState& controller_;
};
