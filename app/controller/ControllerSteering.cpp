/*
 * Steers the link by rewriting the shared record, which the connection thread's tick then acts on.
 * The operations that move the state hold steeringMutex, and pausing, resuming and changing
 * settings do nothing until the record is ready. A settings change goes through stopStream, with
 * changePending left set for what follows the stop. The direct commands leave the state alone and
 * queue a packet instead, provided the device's protocol is of the one class that can build it and
 * supports SSID scans.
 */
#include "controller/ControllerSteering.h"

#include "controller/CommandQueue.h"
#include "controller/ControllerServices.h"
#include "controller/DeviceControllerState.h"
#include "protocols/AccessoryProtocol.h"
#include "protocols/AccessoryProtocolSondu25_v2.h"

#include <mutex>
#include <vector>

namespace {

constexpr uint8_t streamControlStart = 0x01;
constexpr uint8_t streamControlStop = 0x02;
constexpr int scanAllChannels = 0;
constexpr int scan2p4GHz = 1;
constexpr int scan5GHz = 2;

} // namespace

ControllerSteering::ControllerSteering(const ControllerServices& services, DeviceControllerState& controller)
    : services_(services), controller_(controller)
{}

void ControllerSteering::setConnectionState(LinkState state)
{
    DeviceControllerState& c = controller_;
    std::lock_guard<std::mutex> steering(c.steeringMutex);
    if (state == LinkState::discover) {
        c.identified = false;
        // A restart asked for is a new connection, even after a replay,
        // and ends the wait for an instrument that left the bus.
        c.resumeAfterReplay = false;
        // The wait is not ended here: the flag asks the connection thread to do it, while the
        // departed instrument's identity is cleared at once.
        if (c.awaitingReturn) {
            c.giveUpReturnAsked = true;
            // Taken with steeringMutex already held, so code that needs both must lock them in
            // this order or risk a deadlock.
            std::lock_guard<std::mutex> departure(c.departureMutex);
            c.departedInstrument.clear();
        }
    }
    c.state = state;
}

void ControllerSteering::pauseStreaming()
{
    DeviceControllerState& c = controller_;
    std::lock_guard<std::mutex> steering(c.steeringMutex);
    if (!c.ready)
        return;
    // A pause overrides a change not yet carried out, so the stop that follows is a plain one.
    c.changePending = false;
    c.state = LinkState::stopStream;
}

void ControllerSteering::resumeStreaming(bool restart, bool clearTraces, bool keepAccessPoints)
{
    DeviceControllerState& c = controller_;
    std::lock_guard<std::mutex> steering(c.steeringMutex);
    if (!c.ready)
        return;
    // A restart goes back to sending the settings and replaces both trace choices with the
    // arguments. Otherwise only the stream is requested again, and clearTraces and
    // keepAccessPoints are ignored.
    if (restart) {
        c.clearTracesOnStart = clearTraces;
        c.keepAccessPoints = keepAccessPoints;
        c.state = LinkState::sendSettings;
    } else {
        c.state = LinkState::requestStream;
    }
}

void ControllerSteering::requestSettingsChange(bool resendSettings, bool clearTraces, bool keepAccessPoints)
{
    requestChange(resendSettings, clearTraces, keepAccessPoints, false);
}

void ControllerSteering::requestSettingsChangeWithSsidScan(bool resendSettings, bool clearTraces, bool keepAccessPoints)
{
    requestChange(resendSettings, clearTraces, keepAccessPoints, true);
}

void ControllerSteering::requestChange(bool resendSettings, bool clearTraces, bool keepAccessPoints, bool withSsidScan)
{
    DeviceControllerState& c = controller_;
    std::lock_guard<std::mutex> steering(c.steeringMutex);
    if (!c.ready)
        return;
    c.changePending = true;
    c.changeAwaited = true;
    // A change still waiting to be sent keeps its resend and its clearing:
    // a later change that needs neither must not cancel them.
    if (resendSettings) {
        c.resendSettings = true;
        // Clearing accumulates while keepAccessPoints takes the latest value: a resend with (clear
        // true, keep false) followed by one with (clear false, keep true) ends with both true.
        c.clearTracesOnStart = c.clearTracesOnStart || clearTraces;
        c.keepAccessPoints = keepAccessPoints;
    }
    if (withSsidScan) {
        c.ssidScanActive = true;
        c.forceSsidScan = true;
        // Drops the start time of any earlier scan phase, so that the new scan does not inherit
        // it.
        c.scanPhaseStart = 0;
    }
    c.state = LinkState::stopStream;
}

// Queues nothing itself: with the time back at 0, no earlier query counts as recent.
void ControllerSteering::requestBatteryVoltage() { controller_.lastBatteryQueryTime = 0; }

// The common path of the scan and stream control commands. Without a link, a device or a suitable
// protocol the command is dropped silently, so callers learn nothing of its fate.
void ControllerSteering::sendFamily10Command(const Family10Builder& build, int size, bool recordTime)
{
    DeviceControllerState& c = controller_;
    if (!c.communication || !c.device)
        return;
    std::shared_ptr<AccessoryProtocol> protocol = c.currentProtocol();
    // The cast gives null for another protocol class and for a null pointer alike. The shared
    // pointer above keeps the object alive while the builder uses this raw one.
    auto* family10 = dynamic_cast<AccessoryProtocolSondu25_v2*>(protocol.get());
    if (!family10 || !family10->supportsSsidScan())
        return;
    auto buildWith = [&](uint8_t* buffer, unsigned length) { return build(*family10, buffer, length); };
    // The request time is taken only once the command was queued, so a failed scan request leaves
    // the earlier time in place. Stream control passes recordTime as false and never touches it.
    if (queueCommand(c, size, buildWith, tagRequest) && recordTime)
        c.ssidRequestTime = services_.now();
}

namespace {

ControllerSteering::Family10Builder scanRequest(int mode)
{
    // The mode is captured by value because the builder is called after this function has
    // returned.
    return [mode](AccessoryProtocolSondu25_v2& protocol, uint8_t* buffer, unsigned size) {
        return protocol.buildSsidScanRequest(buffer, size, mode, {});
    };
}

ControllerSteering::Family10Builder streamControl(uint8_t argument)
{
    return [argument](AccessoryProtocolSondu25_v2&, uint8_t* buffer, unsigned size) {
        // Checked before the first write, so a buffer that is too short is left untouched. The
        // returned 4 matches the size both stream control callers ask for.
        if (size < 4)
            return buildFailed;
        buffer[0] = 0xAA;
        buffer[1] = 0x04;
        buffer[2] = codeStreamControl;
        buffer[3] = argument;
        return 4;
    };
}

constexpr int scanRequestLength = AccessoryProtocolSondu25_v2::ssidScanRequestLength;

} // namespace

void ControllerSteering::sendSsidScanRequest2p4GHz()
{
    sendFamily10Command(scanRequest(scan2p4GHz), scanRequestLength, true);
}

void ControllerSteering::sendSsidScanRequest5GHz()
{
    sendFamily10Command(scanRequest(scan5GHz), scanRequestLength, true);
}

void ControllerSteering::sendSsidScanRequestAllChannels()
{
    sendFamily10Command(scanRequest(scanAllChannels), scanRequestLength, true);
}

void ControllerSteering::sendStreamControlStop() { sendFamily10Command(streamControl(streamControlStop), 4, false); }

void ControllerSteering::sendStreamControlStart() { sendFamily10Command(streamControl(streamControlStart), 4, false); }
