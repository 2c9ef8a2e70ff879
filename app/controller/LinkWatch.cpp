#include "controller/LinkWatch.h"

#include "console/Log.h"
#include "controller/ControllerServices.h"
#include "controller/DeviceControllerState.h"
#include "protocols/AccessoryProtocol.h"
#include "records/HardwareInfo.h"
#include "services/Localization.h"
#include "state/AppState.h"
#include "usb/AccessoryCommunication.h"
#include "usb/UsbBackend.h"

#include <algorithm>
#include <cmath>

namespace {

// A family's period past this is no rate at all: the watch keeps to its own.
constexpr double longestFamilyPeriodSeconds = 60.0;

bool waitsForStreamStop(LinkState s)
{
    return s == LinkState::stopStream || s == LinkState::awaitingStreamStop || s == LinkState::stopped;
}

} // namespace

LinkWatch::LinkWatch(const ControllerServices& services, DeviceControllerState& controller)
    : services_(services), controller_(controller)
{}

int64_t LinkWatch::stallBoundMs(int64_t measuredPeriodMs, double familyPeriodSeconds)
{
    const double family = std::isfinite(familyPeriodSeconds)
                              ? std::clamp(familyPeriodSeconds, 0.0, longestFamilyPeriodSeconds) * 1000.0
                              : 0.0;
    const int64_t period = std::max(measuredPeriodMs, static_cast<int64_t>(family));
    return std::max(minimumStallBoundMs, stallPeriods * period);
}

std::string LinkWatch::where() const
{
    std::lock_guard<std::mutex> lock(controller_.usbPlaceMutex);
    return controller_.usbPlace;
}

void LinkWatch::say(const std::string& line)
{
    DeviceControllerState& c = controller_;
    // Stamped first: data that came before the line must not clear it.
    c.linkTroubleSince = services_.now();
    if (c.linkTroubleShown.exchange(true))
        return;
    services_.appState->linkInterrupted = true;
    kite::logWarning("Device controller: %s", line.c_str());
    if (services_.linkTrouble)
        services_.linkTrouble(line);
    else if (services_.screenLog)
        services_.screenLog(ScreenLogLevel::error, line);
}

void LinkWatch::streamsAgain()
{
    DeviceControllerState& c = controller_;
    c.stallReported = false;
    c.stallRequests = 0;
    c.linkReopening = false;
    services_.appState->linkInterrupted = false;
}

void LinkWatch::clearTrouble()
{
    streamsAgain();
    if (controller_.linkTroubleShown.exchange(false) && services_.linkTrouble)
        services_.linkTrouble(std::string());
}

void LinkWatch::readsFailed(int error)
{
    const std::string place = where();
    const std::string reason = usbReasonText(error);
    say(LOCALIZE_FORMAT("LINK_READS_FAILING_MSG", "%s %s", place.c_str(), reason.c_str()));
}

void LinkWatch::writesFailed(int error)
{
    const std::string place = where();
    const std::string reason = usbReasonText(error);
    say(LOCALIZE_FORMAT("LINK_WRITES_FAILING_MSG", "%s %s", place.c_str(), reason.c_str()));
}

void LinkWatch::replyRefused(const std::string& line)
{
    DeviceControllerState& c = controller_;
    c.linkTroubleSince = services_.now();
    services_.appState->linkInterrupted = true;
    kite::logWarning("Device controller: %s", line.c_str());
    // Why it cannot be used is the one thing to know of this instrument:
    // it takes the place of a line already shown.
    c.linkTroubleShown = true;
    if (services_.linkTrouble)
        services_.linkTrouble(line);
    else if (services_.screenLog)
        services_.screenLog(ScreenLogLevel::error, line);
}

void LinkWatch::forget()
{
    controller_.changeAwaited = false;
    clearTrouble();
}

bool streamAnswersTheLink(LinkState s, bool changePending)
{
    if (s == LinkState::sendSettings || s == LinkState::awaitingSettingsAck)
        return false;
    return !(changePending && waitsForStreamStop(s));
}

void LinkWatch::leftTheBus(int64_t waitMs)
{
    DeviceControllerState& c = controller_;
    // A line that says it reads or stops while plugged in promises a
    // reopen that cannot come.
    if (c.linkReopening || c.stallReported)
        c.linkTroubleShown = false;
    c.stallReported = false;
    c.stallRequests = 0;
    const std::string place = where();
    const std::string minutes = std::to_string(waitMs / 60000);
    say(LOCALIZE_FORMAT("CONNECTION_INSTRUMENT_LEFT_MSG", "%s %s", place.c_str(), minutes.c_str()));
}

void noteStreamData(DeviceControllerState& controller, int64_t now)
{
    // Before the stamp: the watch that sees the stamp finds the hold's start.
    if (controller.lastStreamDataAt <= controller.linkTroubleSince)
        controller.streamHeldSince = now;
    const int64_t last = controller.lastStreamDataAt.exchange(now);
    if (last <= 0 || now <= last)
        return;
    const int64_t gap = now - last;
    const int64_t period = controller.streamPeriodMs;
    if (gap >= LinkWatch::stallBoundMs(period, 0.0))
        return;
    controller.streamPeriodMs = period == 0 ? gap : (7 * period + gap) / 8;
}

std::string instrumentIdentity(const HardwareInfo& hardware)
{
    std::string identity = std::to_string(hardware.product) + "/" + std::to_string(hardware.version) + "/";
    for (uint8_t byte : hardware.identityExtra)
        identity += std::to_string(byte) + ".";
    return identity + "/" + hardware.siliconId;
}

double LinkWatch::familyPeriodSeconds() const
{
    const AppState& state = *services_.appState;
    if (state.commonSettings.displayMode == DisplayMode::power)
        return state.hardware.powerTracePeriodSeconds;
    return state.hardware.sweepPeriodSeconds[slotIndex(bandSlotOf(state.spectrumSettings.band))];
}

bool LinkWatch::watching() const
{
    const AppState& state = *services_.appState;
    const DeviceControllerState& c = controller_;
    // The flags may still be the demo's, or the last connection's, until
    // the conversation has identified this instrument again.
    if (!c.identified || !c.ready || !isIdentifiedOrLater(c.state) || c.authenticationHalted || state.inBackground)
        return false;
    // A stream stopped on purpose (a pause, a single sweep taken) sends nothing.
    if (!isRunningOrArmed(state.runState) || (waitsForStreamStop(c.state) && !c.changePending))
        return false;
    const std::shared_ptr<AccessoryProtocol> protocol = c.currentProtocol();
    if (!protocol)
        return false;
    if (state.commonSettings.displayMode == DisplayMode::power)
        return protocol->supportsPower();
    return protocol->supportsSpectrum() || protocol->supportsSsidScan();
}

void LinkWatch::watch(int64_t now)
{
    DeviceControllerState& c = controller_;
    // Data came since the trouble was last seen: nothing more is asked of
    // the instrument, and the line goes once the stream has held for a
    // while, so that a cable failing every few sweeps is said once.
    if (c.linkTroubleShown && c.lastStreamDataAt > c.linkTroubleSince) {
        if (c.lastStreamDataAt - c.streamHeldSince >= troubleLineHoldMs)
            clearTrouble();
        else
            streamsAgain();
    }
    const bool watched = watching();
    if (!c.stallReported) {
        if (!watched) {
            c.streamWatchSince = now;
            return;
        }
        // Each answer the link waited for starts the wait afresh: a change
        // walks several steps, each given the whole bound.
        const int64_t since = std::max({c.streamWatchSince.load(), c.lastStreamDataAt.load(), c.lastAnswerAt.load()});
        const bool scanning = c.ssidScanActive && !services_.appState->hardware.ssidWithoutScanPhases;
        const int64_t bound = scanning ? std::max(scanPhaseStallBoundMs, stallBoundMs(c.streamPeriodMs, 0.0))
                                       : stallBoundMs(c.streamPeriodMs, familyPeriodSeconds());
        if (now - since < bound)
            return;
        c.stallReported = true;
        c.stallRequests = 0;
        c.nextStallRequestAt = now;
        const std::string place = where();
        const std::string seconds = std::to_string((now - since) / 1000);
        if (c.changeAwaited)
            say(LOCALIZE_FORMAT("LINK_CHANGE_NOT_TAKEN_MSG", "%s %s", place.c_str(), seconds.c_str()));
        else
            say(LOCALIZE_FORMAT("LINK_STREAM_STOPPED_MSG", "%s %s", place.c_str(), seconds.c_str()));
    }
    // A stream stopped on purpose meanwhile is not asked for; a link that
    // is not ready again after a reopen is opened again.
    if (now < c.nextStallRequestAt || c.authenticationHalted || (c.ready && !watched))
        return;
    const int request = c.stallRequests;
    askAgain(request);
    c.stallRequests = request + 1;
    c.nextStallRequestAt = now + std::min(longestRequestIntervalMs, firstRequestIntervalMs << std::min(request, 4));
}

void LinkWatch::askAgain(int request)
{
    DeviceControllerState& c = controller_;
    LinkState current = c.state;
    // The stream request again, then the settings (which restart the
    // stream when acknowledged), then the device opened again; a link not
    // ready for either is opened again at once.
    const bool ready = c.ready && c.identified && isIdentifiedOrLater(current);
    if (request <= 1 && ready && c.changePending && waitsForStreamStop(current)) {
        // A change whose stream stop was not taken is asked again whole: a
        // stream asked for in its place would leave the change unsent.
        c.state.compare_exchange_strong(current, LinkState::stopStream);
    } else if (request == 0 && ready && isStreamingOrLater(current)) {
        c.state.compare_exchange_strong(current, LinkState::requestStream);
    } else if (request <= 1 && ready) {
        c.state.compare_exchange_strong(current, LinkState::sendSettings);
    } else if (AccessoryCommunication* link = c.communication) {
        link->requestReopen();
    }
}
