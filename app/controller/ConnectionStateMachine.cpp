/*
 * Drives the conversation with an instrument in small steps, one tick at a time, on the connection
 * thread. Each tick first settles whether a capture replays, an instrument is attached, a departed
 * one is awaited or the demo may run. With an instrument, the checks for silence, refusal and link
 * trouble come first, then the timers for scans and battery, and last one step of the state
 * switch. A sending state queues a command and moves to its waiting state, which falls back to the
 * sending state when its countdown runs out. Replies and steering change the same state from other
 * threads, so most steps are conditional moves.
 */
#include "controller/ConnectionStateMachine.h"

#include "controller/CommandQueue.h"
#include "controller/ConnectionEnvironment.h"
#include "controller/ControllerServices.h"
#include "controller/DataLogWriter.h"
#include "controller/DemoReplay.h"
#include "controller/DeviceControllerState.h"
#include "controller/InstrumentChecks.h"
#include "controller/LinkResets.h"
#include "controller/LinkWatch.h"
#include "controller/StreamStartSteps.h"
#include "history/HistoryDatabase.h"
#include "protocols/AccessoryProtocol.h"
#include "protocols/AccessoryProtocolSondu.h"
#include "protocols/AccessoryProtocolSondu2.h"
#include "protocols/AccessoryProtocolSondu25.h"
#include "protocols/AccessoryProtocolSondu25_v2.h"
#include "protocols/AccessoryProtocolSonduS1G.h"
#include "protocols/DeviceAuthentication.h"
#include "records/StateLock.h"
#include "services/Analytics.h"
#include "services/Localization.h"
#include "state/AppState.h"
#include "usb/AccessoryCommunication.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

// These are least lengths, not fixed periods: a tick whose work takes longer is followed by the
// next one without a sleep.
constexpr int64_t deviceTickMs = 100;
constexpr int64_t demoTickMs = 50;
// Before the interface runs a scene there is nothing to do; look again
// soon without burning a core.
constexpr int64_t noSceneSleepMs = 10;
// Countdowns are counted in ticks, not milliseconds. At 100 ms a tick, 50 ticks are about 5 s, 15
// about 1.5 s and 600 about a minute; changing deviceTickMs changes all three.
constexpr int replyTicks = 50;
constexpr int streamReplyTicks = 15;
constexpr int longestRefusedReplyTicks = 600;
constexpr int64_t batteryQueryIntervalMs = 10000;
constexpr int64_t secondSsidRequestDelayMs = 1000;

constexpr uint8_t familySondu = AccessoryProtocolSondu::familyCode;
constexpr uint8_t familySondu2 = AccessoryProtocolSondu2::familyCode;
constexpr uint8_t familySondu25 = AccessoryProtocolSondu25::familyCode;
constexpr uint8_t familySondu25v2 = AccessoryProtocolSondu25_v2::familyCode;
constexpr uint8_t familySonduS1G = AccessoryProtocolSonduS1G::familyCode;

bool ssidCapable(const HardwareInfo& hardware)
{
    return hardware.supportsSsid || hardware.ssid2p4GHz || hardware.ssid5GHz;
}

int buildDiscover(uint8_t* buffer, unsigned size)
{
    if (size < 3)
        return buildFailed;
    buffer[0] = 0xAA;
    buffer[1] = 0x03;
    buffer[2] = codeDiscover;
    return 3;
}

} // namespace

ConnectionStateMachine::ConnectionStateMachine(const ControllerServices& services, DeviceControllerState& controller,
                                               StreamStartSteps& streamStart, DemoReplay& demo, DataLogWriter& dataLog,
                                               LinkWatch& linkWatch)
    : services_(services), controller_(controller), streamStart_(streamStart), demo_(demo), dataLog_(dataLog),
      linkWatch_(linkWatch), deviceSecrets_(services_.settingsStore)
{}

// Loops until a stop is asked. The stop flag is looked at between ticks and again before the
// pacing sleep, so a tick under way is finished first. threadRunning goes false as the last act,
// after the record has been used for the last time.
void ConnectionStateMachine::runThread()
{
    ConnectionEnvironment& environment = *services_.environment;
    DeviceControllerState& c = controller_;
    while (!c.threadStopRequested) {
        // Taken before the work, so that the work counts towards the tick: 30 ms spent in an
        // instrument's tick leaves 70 ms to sleep.
        const int64_t t0 = environment.monotonicNow();
        if (!environment.isSceneRunning()) {
            environment.sleepMs(noSceneSleepMs);
            continue;
        }
        tick();
        const int64_t tickMs = (c.communication && c.device) ? deviceTickMs : demoTickMs;
        const int64_t elapsed = environment.monotonicNow() - t0;
        if (elapsed < tickMs && !c.threadStopRequested)
            environment.sleepMs(tickMs - elapsed);
    }
    c.threadRunning = false;
}

void ConnectionStateMachine::tick()
{
    // One time for the whole tick, so that the intervals compared in its steps agree with each
    // other. The steps that stamp a moment after sending or blocking ask services_.now() afresh.
    tickTime_ = services_.now();
    DeviceControllerState& c = controller_;
    // Lowered at every tick and raised again only where the demo runs, so it tells whether the
    // tick just before this one showed the demo. The views are therefore cleared once, on the
    // first instrument tick after a demo tick.
    const bool demoWasShown = std::exchange(demoShown_, false);
    if (services_.appState->captureReplayMode) {
        // A replay the person picks takes the views from an instrument
        // awaited: it is given up, its recording kept as at any new
        // connection.
        if (c.awaitingReturn)
            giveUpReturn();
        runReplayReset();
    } else if (c.communication && c.device) {
        if (demoWasShown)
            clearDemoFromViews();
        runDevicePath();
    } else if (c.awaitingReturn && !returnWaitEnds()) {
        // The views keep the departed instrument's last picture.
    } else if (!c.linkReopening) {
        demo_.tick();
        demoShown_ = true;
    }
}

// Tells whether the wait for a departed instrument is over, and gives the instrument up when it
// is. A true result lets the same tick go on to the demo, because giveUpReturn has lowered
// linkReopening too.
bool ConnectionStateMachine::returnWaitEnds()
{
    DeviceControllerState& c = controller_;
    const int64_t away = tickTime_ - c.departedAt;
    // A paused link (a replay, the window closing, which waits for the
    // instrument to be let go) opens nothing that could come back.
    const AccessoryCommunication* link = c.departedFrom;
    const bool paused = link && link->isPaused();
    // A time away of exactly reconnectionBoundMs still waits; one millisecond more ends it. A
    // request to give up or a paused link ends it whatever the time.
    if (!c.giveUpReturnAsked && !paused && away >= 0 && away <= StreamStartSteps::reconnectionBoundMs)
        return false;
    giveUpReturn();
    return true;
}

// Ends the wait for good: forgets who left, frees the link for other devices, closes the data log
// and shows the instrument as disconnected. Both callers reach it only while awaitingReturn is
// set.
void ConnectionStateMachine::giveUpReturn()
{
    AppState& state = *services_.appState;
    DeviceControllerState& c = controller_;
    const std::string place = c.currentUsbPlace();
    {
        // The departed instrument is cleared and the abandoned place and time are set under one
        // lock, so a reader holding it never finds a new place with an old time. The place itself
        // was looked up before the lock was taken.
        std::lock_guard<std::mutex> lock(c.departureMutex);
        c.departedInstrument.clear();
        c.abandonedPlace = place;
        c.abandonedAt = tickTime_;
    }
    c.awaitingReturn = false;
    state.instrumentAwaited = false;
    c.giveUpReturnAsked = false;
    c.linkReopening = false;
    // Another device plugged in meanwhile may be taken now.
    if (AccessoryCommunication* link = c.departedFrom.exchange(nullptr))
        link->endReturnWait();
    linkWatch_.forget();
    dataLog_.closeAndStop();
    if (services_.analytics)
        services_.analytics->stop();
    // Zero means never asked, so the next instrument is asked for its battery voltage without
    // waiting out the rest of this one's interval.
    c.ssidRequestTime = 0;
    c.lastBatteryQueryTime = 0;
    clearBatteryState(state);
    state.deviceConnected = false;
    state.connectionChanged = true;
}

void ConnectionStateMachine::clearDemoFromViews()
{
    // The demo's sweeps left on screen would pass for the instrument's
    // measurements until it streams, and it may never: found but silent,
    // refused, or not authenticated.
    streamStart_.resetTracesForStreamStart(StreamStartSteps::TraceReset::cleared);
}

// Runs at every tick for as long as a capture replays, so everything here must bear repeating.
// Holding the state at discover makes the conversation start from the beginning once the replay is
// over.
void ConnectionStateMachine::runReplayReset()
{
    AppState& state = *services_.appState;
    DeviceControllerState& c = controller_;
    c.state = LinkState::discover;
    c.resumeAfterReplay = true;
    c.requestBufferResets();
    clearScanState(c, state);
    dataLog_.closeAndStop();
    c.ssidRequestTime = 0;
    c.lastBatteryQueryTime = 0;
    clearBatteryState(state);
    state.connecting = false;
    // The instrument is not asked anything while a capture replays.
    c.awaitingAnswerSince = tickTime_;
}

// Returns false, leaving the state alone, when it is no longer from. Should a reply set identified
// while a tick is expiring awaitingDiscoverReply, the move back to discover fails and identified
// stands. from is passed by value, so the state that compare_exchange_strong writes back on
// failure is dropped.
bool ConnectionStateMachine::moveState(LinkState from, LinkState to)
{
    // A reply or a steering operation that changed the state meanwhile
    // wins over the tick's own step.
    return controller_.state.compare_exchange_strong(from, to);
}

void ConnectionStateMachine::setCountdown(int ticks) { controller_.countdown = ticks; }

// True when the countdown has run out. After setCountdown(50), 49 stepping calls return false and
// the 50th returns true. A countdown already at 0 returns true and is not taken below it; without
// step the count is only read.
bool ConnectionStateMachine::tickCountdown(bool step)
{
    int ticks = controller_.countdown;
    if (ticks == 0)
        return true;
    if (step) {
        controller_.countdown = --ticks;
        return ticks == 0;
    }
    return false;
}

// The callers pass the matching sending state as onExpiry, so an unanswered command is sent again
// on a later tick. Nothing here limits how often that happens.
void ConnectionStateMachine::runWaitingState(LinkState waiting, LinkState onExpiry)
{
    if (tickCountdown(true))
        moveState(waiting, onExpiry);
}

// Returns false only when the command could not be queued, after putting the state back to sending
// so that the next tick can try again. When the first move fails nothing is sent, but the result
// is true: another thread has chosen a different state, which is no failure.
bool ConnectionStateMachine::sendAndAwait(LinkState sending, LinkState waiting, int size,
                                          const std::function<int(uint8_t*, unsigned)>& build)
{
    // Waiting before sending: some replies are taken only in the waiting
    // state, and may come back before this thread runs again.
    setCountdown(replyTicks);
    if (moveState(sending, waiting) && !queueCommand(controller_, size, build, tagSettings)) {
        moveState(waiting, sending);
        return false;
    }
    return true;
}

// Stops the conversation until the secrets change or an instrument is newly attached. The state
// goes to discover, yet no discover is sent: runDevicePath returns before the state switch while
// authenticationHalted is set.
void ConnectionStateMachine::haltAuthentication(bool refused)
{
    DeviceControllerState& c = controller_;
    c.authenticationHalted = true;
    c.ready = false;
    c.state = LinkState::discover;
    services_.appState->connecting = false;
    if (services_.screenLog)
        services_.screenLog(ScreenLogLevel::error, authenticationFailureLine(refused));
}

// When the secrets have changed it lifts the halt and returns false, so the same tick goes on to
// the state switch and sends a discover. The instrument is then identified anew before it is
// authenticated.
bool ConnectionStateMachine::authenticationStaysHalted()
{
    DeviceControllerState& c = controller_;
    if (!c.authenticationHalted)
        return false;
    // A look at the name, not a reading: the file is read again only when
    // the conversation comes back to the authentication.
    if (deviceSecrets_.unchanged())
        return true;
    c.authenticationHalted = false;
    c.state = LinkState::discover;
    services_.appState->connecting = true;
    return false;
}

std::string ConnectionStateMachine::authenticationFailureLine(bool refused) const
{
    const AuthenticationSecretsSource& source = deviceSecrets_.source();
    // The missing path is tested first, so it decides the line even after a refusal: without a
    // path there is no file to name in the other two.
    if (source.path.empty())
        return LOCALIZE_FORMAT("DEVICE_SECRETS_MISSING_MSG", "%s %s", authenticationSecretsEnvironment,
                               authenticationSecretsKey);
    if (refused)
        return LOCALIZE_FORMAT("DEVICE_AUTHENTICATION_REFUSED_MSG", "%s %s", source.path.c_str(), source.namedBy);
    return LOCALIZE_FORMAT("DEVICE_SECRETS_UNUSABLE_MSG", "%s %s %s", source.path.c_str(),
                           deviceSecrets_.whyShown().c_str(), source.namedBy);
}

// Reports once that an attached instrument has not become ready within the bound. While it is
// newly attached, ready, halted or already reported as in trouble, the start of the wait moves
// along with each tick, so the bound counts from the last tick on which one of these held.
void ConnectionStateMachine::noteInstrumentSilence(bool attachedThisTick)
{
    DeviceControllerState& c = controller_;
    // A link in trouble has said so already.
    if (attachedThisTick || c.ready || c.authenticationHalted || c.linkTroubleShown) {
        c.awaitingAnswerSince = tickTime_;
        c.silenceReported = false;
        return;
    }
    const int64_t waited = tickTime_ - c.awaitingAnswerSince;
    if (c.silenceReported || waited < instrumentSilenceBoundMs)
        return;
    c.silenceReported = true;
    services_.appState->connecting = false;
    const std::string where = c.currentUsbPlace();
    const std::string seconds = std::to_string(instrumentSilenceBoundMs / 1000);
    services_.tell(ScreenLogLevel::error,
                   LOCALIZE_FORMAT("INSTRUMENT_NOT_ANSWERING_MSG", "%s %s", where.c_str(), seconds.c_str()));
}

void ConnectionStateMachine::noteRefusedReply(bool attachedThisTick)
{
    DeviceControllerState& c = controller_;
    RefusedReply refused;
    {
        // Held only to clear and copy the refusal; the line is made and shown from the copy
        // afterwards. A new attachment drops the earlier refusal before the copy, so what the
        // previous instrument answered is not said of this one.
        std::lock_guard<std::mutex> lock(c.refusedReplyMutex);
        if (attachedThisTick) {
            c.refusedReply = {};
            c.refusalSaid = false;
            c.refusedAsks = 0;
        }
        refused = c.refusedReply;
    }
    // The order matters: refusalSaid is raised only when there is a reason to report, and the
    // exchange lets just the first tick with one get past.
    if (refused.reason == RefusedReply::Reason::none || c.refusalSaid.exchange(true))
        return;
    // What it answered is said at once: waiting for it to answer otherwise
    // would only end in a line that says it has not answered. The line
    // stays while the instrument is plugged in, over views left blank.
    c.silenceReported = true;
    services_.appState->connecting = false;
    linkWatch_.replyRefused(refusedReplyLine(refused, c.currentUsbPlace()));
}

// Gives the wait for the next discover. Each call after a refusal also counts as one more asking,
// so it must be called once for each discover sent and not merely to look at the length.
int ConnectionStateMachine::discoverReplyTicks()
{
    DeviceControllerState& c = controller_;
    bool refused = false;
    {
        std::lock_guard<std::mutex> lock(c.refusedReplyMutex);
        refused = c.refusedReply.reason != RefusedReply::Reason::none;
    }
    if (!refused)
        return replyTicks;
    // A refused instrument answers the same until something changes in
    // it: asked again less and less often, 5 s, 10 s, 20 s, then each
    // minute.
    const int asks = c.refusedAsks;
    c.refusedAsks = asks + 1;
    // The waits are 50, 100, 200 and 400 ticks, then 800 cut to 600. Capping the shift at 4 keeps
    // it defined however high the count climbs.
    return std::min(replyTicks << std::min(asks, 4), longestRefusedReplyTicks);
}

// One tick with an instrument. The three notes and watches come before the halt check so that they
// go on while authentication is halted; the scan and battery timers come before the switch so that
// a stop asked for by a timer is acted on in this same tick.
void ConnectionStateMachine::runDevicePath()
{
    AppState& state = *services_.appState;
    DeviceControllerState& c = controller_;
    // Taken and lowered in one exchange, so that an attachment made during this tick raises the
    // flag again for the next one instead of being lost.
    const bool attached = c.newlyAttached.exchange(false);
    if (attached) {
        c.state = LinkState::discover;
        c.authenticationHalted = false;
        // A change asked of the demo, or of the instrument before it was
        // plugged in again, is not this connection's to wait for.
        if (!c.linkReopening)
            c.changeAwaited = false;
    }
    noteInstrumentSilence(attached);
    noteRefusedReply(attached);
    linkWatch_.watch(tickTime_);
    if (authenticationStaysHalted())
        return;
    // The discover case lowers identified. A later state written from another thread without that
    // flag would run with no instrument known, so it is sent back to discover.
    if (!c.identified && isIdentifiedOrLater(c.state))
        c.state = LinkState::discover;
    runSsidScanTiming();
    const SpectrumSettings& spectrum = state.spectrumSettings;
    // Keeping the phase start at the present during a waterfall means that leaving it begins a
    // whole phase, not one that has long run out.
    if (spectrum.viewMode == ViewMode::waterfall && spectrum.ssidScanOn && !state.hardware.ssidWithoutScanPhases)
        c.scanPhaseStart = tickTime_;
    runBatteryQuery(attached);
    runDeviceState();
}

// Switches a receiving stream between sweep phases and SSID scan phases by time. Instruments
// marked ssidWithoutScanPhases are left out, since runStreamingRequests asks them for both in the
// same round.
void ConnectionStateMachine::runSsidScanTiming()
{
    AppState& state = *services_.appState;
    DeviceControllerState& c = controller_;
    const HardwareInfo& hardware = state.hardware;
    const SpectrumSettings& spectrum = state.spectrumSettings;
    const LinkState current = c.state;
    if (!c.identified || !c.ready || state.commonSettings.displayMode != DisplayMode::spectrum ||
        !spectrum.ssidScanOn || spectrum.viewMode == ViewMode::waterfall || !ssidCapable(hardware) ||
        !isReceivingStream(current) || hardware.ssidWithoutScanPhases)
        return;

    // A phase changes by stopping the stream with a change pending. The stopped case then reads
    // ssidScanActive and goes on to requestStream, or to queryBattery first when a scan begins on
    // an instrument with a battery.
    auto changeScan = [&](bool active) {
        c.ssidScanActive = active;
        c.state = LinkState::stopStream;
        c.changePending = true;
        c.changeAwaited = true;
    };
    const int64_t t = tickTime_;
    const int64_t sincePhase = t - c.scanPhaseStart;
    const int64_t sincePacket = t - c.lastSsidPacketTime;
    const bool active = c.ssidScanActive;
    const float interval = spectrum.ssidRefreshSeconds;
    // Without a positive interval, and NaN counts as such here, the scan is meant to stay on. With
    // a battery it is restarted after 120 s, or 30 s after the last packet, and each restart
    // passes through the battery query. Without a battery an active scan is left running.
    if (!(interval > 0.0f)) {
        if (!active)
            changeScan(true);
        else if (sincePhase >= 120000) {
            if (hardware.hasBattery)
                changeScan(true);
        } else if (hardware.hasBattery && c.ssidPacketCount != 0 && sincePacket >= 30000)
            changeScan(true);
        return;
    }
    if (!active) {
        // The interval is cut to whole seconds before it is multiplied: 10.0 gives 10000 ms, and
        // 2.5 gives 2000 ms.
        if (sincePhase >= static_cast<int64_t>(interval) * 1000)
            changeScan(true);
        return;
    }
    const bool utilisation = spectrum.ssidScanOff != 0;
    // Once packets have come, a gap of 400 ms ends the scan: with the last one at 5000, the first
    // tick at 5400 or later closes it. The count is tested as well because lastSsidPacketTime is
    // set to 0 with each round of requests and means nothing until a packet arrives.
    if ((c.ssidPacketCount != 0 && sincePacket >= 400) || (utilisation && sincePacket >= 10000)) {
        changeScan(false);
        return;
    }
    const uint8_t family = hardware.product;
    const int64_t silentLimit = family != familySondu25v2             ? 10000
                                : state.ssidTableShown                ? 20000
                                : spectrum.band == SpectrumBand::Ghz5 ? 15000
                                                                      : 10000;
    // The three families named here do not end a scan for lack of a first packet. The others give
    // up after silentLimit, counted from the start of the phase.
    const bool endsOnSilence = family != familySondu && family != familySondu2 && family != familySonduS1G;
    if (endsOnSilence && !utilisation && c.ssidPacketCount == 0 && sincePhase >= silentLimit)
        changeScan(false);
}

// Asks for the battery voltage beside the stream, without touching the state or its countdown. It
// holds back while an SSID request is outstanding.
void ConnectionStateMachine::runBatteryQuery(bool attachedThisTick)
{
    AppState& state = *services_.appState;
    DeviceControllerState& c = controller_;
    // Identification first: the hardware record is complete only then.
    if (attachedThisTick || !c.identified || !c.ready || !state.hardware.hasBattery || c.ssidRequestOutstanding)
        return;
    const int64_t last = c.lastBatteryQueryTime;
    if (last != 0 && tickTime_ - last < batteryQueryIntervalMs)
        return;
    if (std::shared_ptr<AccessoryProtocol> protocol = c.currentProtocol())
        queueCommand(
            c, protocol->getBatteryVoltageRequestSize(),
            [&](uint8_t* buffer, unsigned size) { return protocol->buildBatteryVoltageRequest(buffer, size); },
            tagSettings);
    // Stamped even when nothing could be queued, so a failed attempt is also followed by the full
    // ten seconds.
    c.lastBatteryQueryTime = tickTime_;
}

// Takes one step for the state read at the start. A step that moves the state is mostly followed
// up at the next tick, so a whole connection is spread over many ticks.
void ConnectionStateMachine::runDeviceState()
{
    AppState& state = *services_.appState;
    DeviceControllerState& c = controller_;
    const LinkState current = c.state;
    // The shared pointer keeps this protocol alive to the end of the step, even if the record is
    // given another one meanwhile.
    std::shared_ptr<AccessoryProtocol> protocol = c.currentProtocol();
    switch (current) {
    case LinkState::discover:
        c.identified = false;
        c.ready = false;
        c.ssidRequestOutstanding = false;
        // Back to 0 so that the next stream start counts as the first, which lets runStreamStart
        // begin with a scan whatever the refresh interval.
        c.streamStartCount = 0;
        setCountdown(discoverReplyTicks());
        // Waiting before asking: the reply is taken only while awaiting it and may
        // come back before this thread runs again.
        if (moveState(LinkState::discover, LinkState::awaitingDiscoverReply))
            queueCommand(c, 3, buildDiscover, tagDiscoverOrStreamControl);
        break;
    case LinkState::awaitingDiscoverReply:
        // Once identified is raised the countdown stands still, so a reply that is being taken is
        // not overtaken by another discover.
        if (!c.identified)
            runWaitingState(LinkState::awaitingDiscoverReply, LinkState::discover);
        break;
    case LinkState::identified: {
        c.identified = true;
        // The settings sent next carry every change asked before: one
        // left pending from before a reopen would be sent a second time.
        c.changePending = false;
        c.resendSettings = false;
        c.clearTracesOnStart = true;
        c.keepAccessPoints = false;
        // Used up in runStreamingRequests: in power mode this family gets one spectrum request
        // ahead of its first power request.
        c.spectrumRequestPending = state.hardware.product == familySondu;
        if (state.liveHistory && state.liveHistory->isOpen())
            state.liveHistory->insertHardwareInfo();
        if (state.hardware.requiresAuthentication) {
            c.ready = false;
            moveState(LinkState::identified, LinkState::authenticate);
        } else {
            c.ready = true;
            state.connecting = false;
            c.firstStreamAfterConnect = true;
            if (services_.analytics)
                services_.analytics->start(true);
            moveState(LinkState::identified, LinkState::sendSettings);
        }
        break;
    }
    case LinkState::authenticate:
        // Without the device key the answer cannot be built: nothing
        // half-made is sent, and the link stops and says what is missing.
        if (!protocol) {
            moveState(LinkState::authenticate, LinkState::discover);
            break;
        }
        // The secrets are fetched at each visit, so an answer sent again after a changed file is
        // built from the new ones.
        protocol->useAuthenticationSecrets(deviceSecrets_.current());
        if (!sendAndAwait(
                LinkState::authenticate, LinkState::awaitingAuthentication, protocol->getAuthenticationResponseSize(),
                [&](uint8_t* buffer, unsigned size) { return protocol->buildAuthenticationResponse(buffer, size); }))
            haltAuthentication(false);
        break;
    case LinkState::awaitingAuthentication:
        runWaitingState(LinkState::awaitingAuthentication, LinkState::authenticate);
        break;
    case LinkState::authenticationAccepted:
        state.connecting = false;
        c.firstStreamAfterConnect = true;
        if (services_.analytics)
            services_.analytics->start(true);
        moveState(LinkState::authenticationAccepted, LinkState::sendSettings);
        break;
    case LinkState::authenticationRejected:
        // Asking again with the same secrets would be refused again.
        haltAuthentication(true);
        break;
    case LinkState::sendSettings:
        // The result of sendAndAwait can be ignored here: a failure leaves the state at
        // sendSettings, and the next tick tries again. Without a protocol there is nothing to
        // build with, hence the return to discover.
        if (!protocol)
            moveState(LinkState::sendSettings, LinkState::discover);
        else
            sendAndAwait(
                LinkState::sendSettings, LinkState::awaitingSettingsAck, protocol->getSettingsCommandSize(),
                [&](uint8_t* buffer, unsigned size) { return protocol->buildSettingsCommand(buffer, size, &state); });
        break;
    case LinkState::awaitingSettingsAck:
        runWaitingState(LinkState::awaitingSettingsAck, LinkState::sendSettings);
        break;
    case LinkState::startStream:
        runStreamStart();
        break;
    case LinkState::queryBattery:
        // Moved along here and in the two battery states below, so that time spent on the battery
        // exchange is not taken from the scan phase that follows.
        c.scanPhaseStart = services_.now();
        // Keeps runBatteryQuery from asking a second time for the next ten seconds.
        c.lastBatteryQueryTime = tickTime_;
        if (protocol)
            sendAndAwait(
                LinkState::queryBattery, LinkState::awaitingBatteryReply, protocol->getBatteryVoltageRequestSize(),
                [&](uint8_t* buffer, unsigned size) { return protocol->buildBatteryVoltageRequest(buffer, size); });
        break;
    case LinkState::awaitingBatteryReply:
        c.scanPhaseStart = services_.now();
        runWaitingState(LinkState::awaitingBatteryReply, LinkState::queryBattery);
        break;
    case LinkState::batteryAnswered:
        c.scanPhaseStart = services_.now();
        moveState(LinkState::batteryAnswered, LinkState::requestStream);
        break;
    case LinkState::requestStream:
        runStreamingRequests();
        break;
    case LinkState::awaitingData:
        // When the countdown runs out the stream is asked for again. During a scan on an
        // instrument with a battery the way there leads through the battery query.
        if (tickCountdown(true))
            moveState(LinkState::awaitingData, state.hardware.hasBattery && c.ssidScanActive
                                                   ? LinkState::queryBattery
                                                   : LinkState::requestStream);
        break;
    case LinkState::stopStream:
        state.ssidScanPending = false;
        if (!protocol) {
            moveState(LinkState::stopStream, LinkState::discover);
        } else if (protocol->skipsStreamControl()) {
            moveState(LinkState::stopStream, LinkState::stopped);
        } else {
            // The result of queueing is not looked at: a stop that was not queued simply goes
            // unanswered, and after 50 ticks awaitingStreamStop comes back here to send it again.
            setCountdown(replyTicks);
            queueCommand(
                c, protocol->getStreamControlCommandSize(),
                [&](uint8_t* buffer, unsigned size) { return protocol->buildStreamControlCommand(buffer, size); },
                tagDiscoverOrStreamControl);
            c.ssidRequestOutstanding = false;
            moveState(LinkState::stopStream, LinkState::awaitingStreamStop);
        }
        break;
    case LinkState::awaitingStreamStop:
        runWaitingState(LinkState::awaitingStreamStop, LinkState::stopStream);
        break;
    case LinkState::stopped: {
        // Held from reading the change's flags until they are lowered, so that a change made under
        // the same mutex is seen whole and is not wiped out halfway. With no change pending the
        // instrument rests in this state.
        std::lock_guard<std::mutex> steering(c.steeringMutex);
        if (!c.changePending)
            break;
        const bool resend = c.resendSettings;
        const LinkState next = resend                                            ? LinkState::sendSettings
                               : (c.ssidScanActive && state.hardware.hasBattery) ? LinkState::queryBattery
                                                                                 : LinkState::requestStream;
        // When a reply moved the state meanwhile the change stays pending
        // for the next visit of `stopped`.
        if (moveState(LinkState::stopped, next)) {
            c.changePending = false;
            if (resend)
                c.resendSettings = false;
        }
        break;
    }
    default:
        break;
    }
}

// Handles a stream start once: decides whether it carries on earlier history, resets or keeps the
// views accordingly, and chooses whether to begin with a scan. The state moves on first, so a
// steering change made during the rest of the work is kept.
void ConnectionStateMachine::runStreamStart()
{
    AppState& state = *services_.appState;
    DeviceControllerState& c = controller_;
    const SpectrumSettings& spectrum = state.spectrumSettings;
    const bool spectrumMode = state.commonSettings.displayMode == DisplayMode::spectrum;
    c.dataLogHeaderPending = true;
    const uint32_t starts = ++c.streamStartCount;
    moveState(LinkState::startStream, LinkState::requestStream);
    // Must be worked out before the blocks below lower awaitingReturn and firstStreamAfterConnect.
    // Only the first stream of a connection can resume; a restart after changed settings cannot.
    const bool resumed =
        c.firstStreamAfterConnect && (streamStart_.resumesLiveHistory(StreamStartSteps::StreamSource::instrument) ||
                                      streamStart_.continuesDepartedInstrument());
    if (c.awaitingReturn.exchange(false)) {
        state.instrumentAwaited = false;
        c.giveUpReturnAsked = false;
        c.departedFrom = nullptr;
        // Another instrument came in its place: its data log is not this one's.
        if (!resumed)
            dataLog_.closeAndStop();
    }
    // In spectrum mode the timeline is reset only if resetLiveHistory returns true; in the other
    // modes it is reset regardless. Later starts keep the timeline and record the settings in the
    // history instead.
    if (c.firstStreamAfterConnect) {
        if (!spectrumMode || streamStart_.resetLiveHistory())
            streamStart_.resetTimeline();
        c.firstStreamAfterConnect = false;
    } else {
        streamStart_.recordSettingsInHistory();
        if (c.clearTracesOnStart)
            services_.environment->requestHistoryReload();
    }
    if (c.clearTracesOnStart)
        streamStart_.resetTracesForStreamStart(resumed ? StreamStartSteps::TraceReset::resumed
                                                       : StreamStartSteps::TraceReset::cleared);
    state.triggerStatus = 2;
    c.lastTriggerTime = services_.now();

    // With a refresh interval of 10 s the first start scans and the second sweeps until
    // runSsidScanTiming calls for a scan. An interval of 0 scans at every start, and forceSsidScan
    // does so for one start.
    const bool scan = spectrumMode && spectrum.ssidScanOn && ssidCapable(state.hardware) &&
                      spectrum.viewMode != ViewMode::waterfall &&
                      (spectrum.ssidRefreshSeconds == 0.0f || starts == 1 || c.forceSsidScan);
    c.scanPhaseStart = services_.now();
    c.ssidScanActive = scan;
    c.forceSsidScan = false;
    // Leaves from requestStream, where the move near the top put the state. If that has been
    // changed since, the battery query is skipped.
    if (scan && state.hardware.hasBattery)
        moveState(LinkState::requestStream, LinkState::queryBattery);
}

// Queues the requests that suit the display mode. A paused or captured run stops the stream
// instead, and a run state that is neither paused nor running leaves the state as it is, to be
// looked at again next tick.
void ConnectionStateMachine::runStreamingRequests()
{
    AppState& state = *services_.appState;
    DeviceControllerState& c = controller_;
    std::shared_ptr<AccessoryProtocol> protocol = c.currentProtocol();
    if (!protocol)
        return;
    const HardwareInfo& hardware = state.hardware;
    const SpectrumSettings& spectrum = state.spectrumSettings;
    const RunState runState = state.runState;
    if (isPausedOrCaptured(runState)) {
        if (!(spectrum.ssidScanOn && hardware.ssidWithoutScanPhases && spectrum.viewMode == ViewMode::waterfall))
            state.ssidScanPending = false;
        moveState(LinkState::requestStream, LinkState::stopStream);
        return;
    }
    if (!isRunningOrArmed(runState))
        return;

    auto spectrumRequest = [&] {
        queueCommand(
            c, protocol->getSpectrumRequestSize(),
            [&](uint8_t* buffer, unsigned size) { return protocol->buildSpectrumRequest(buffer, size); }, tagRequest);
    };
    const DisplayMode displayMode = state.commonSettings.displayMode;
    if (displayMode == DisplayMode::power) {
        if (protocol->supportsPower()) {
            if (c.spectrumRequestPending.exchange(false))
                spectrumRequest();
            queueCommand(
                c, protocol->getPowerRequestSize(),
                [&](uint8_t* buffer, unsigned size) { return protocol->buildPowerRequest(buffer, size); }, tagRequest);
        }
        state.ssidScanPending = false;
    } else if (displayMode == DisplayMode::spectrum) {
        bool scan = false;
        bool sweep = true;
        // Instruments with ssidWithoutScanPhases get the scan and the sweep in one round. For the
        // others a scan replaces the sweep, and is asked for only while a scan phase is active or
        // the refresh interval is 0.
        if (spectrum.ssidScanOn && spectrum.viewMode != ViewMode::waterfall &&
            (hardware.ssidWithoutScanPhases ||
             (ssidCapable(hardware) && (c.ssidScanActive || spectrum.ssidRefreshSeconds == 0.0f)))) {
            scan = true;
            sweep = hardware.ssidWithoutScanPhases;
            c.scanPhaseStart = services_.now();
            c.lastSsidPacketTime = 0;
        }
        if (spectrum.viewMode == ViewMode::waterfall) {
            c.scanPhaseStart = services_.now();
            c.lastSsidPacketTime = 0;
            scan = false;
        }
        if (scan && !spectrum.ssidScanOff && protocol->supportsSsidScan())
            sendSsidScanRequests(*protocol);
        if (sweep && protocol->supportsSpectrum())
            spectrumRequest();
        state.ssidScanPending = scan;
    }
    // These protocols stay in requestStream, so their requests are queued again at every tick
    // instead of waiting for data.
    if (protocol->skipsStreamControl())
        return;
    setCountdown(streamReplyTicks);
    moveState(LinkState::requestStream, LinkState::awaitingData);
}

// Chooses which channels to scan and queues the request. Mode 3 carries the selected channels, 1
// and 2 stand for the 2.4 and 5 GHz bands, and 0 remains when the SSID table is shown or the band
// is neither. An empty selection falls back to the band.
void ConnectionStateMachine::sendSsidScanRequests(AccessoryProtocol& protocol)
{
    AppState& state = *services_.appState;
    DeviceControllerState& c = controller_;
    int mode = 0;
    std::vector<uint8_t> channels;
    if (!state.ssidTableShown) {
        if (state.channelSelectionActive) {
            // The selection is a list the channel guide edits on the main
            // thread under the access-point lock.
            lockMutexPolling(state.accessPointMutex);
            // Only the low byte of an entry is the channel sent: 0x0124 gives 0x24, which is 36.
            // Copying the list lets the lock go before the request is built.
            for (uint16_t entry : state.selectedChannels)
                channels.push_back(static_cast<uint8_t>(entry & 0xFF));
            state.accessPointMutex.unlock();
        }
        if (!channels.empty())
            mode = 3;
        else if (state.spectrumSettings.band == SpectrumBand::Ghz2p4)
            mode = 1;
        else if (state.spectrumSettings.band == SpectrumBand::Ghz5)
            mode = 2;
    }
    auto build = [&](uint8_t* buffer, unsigned size) {
        return protocol.buildSsidScanRequest(buffer, size, mode, channels);
    };
    const int size = protocol.getSsidScanRequestSize();
    // Raised before queueing, since the answer may arrive at once on another thread, and lowered
    // again if nothing was queued; otherwise it would hold back the battery queries.
    c.ssidRequestOutstanding = true;
    if (!queueCommand(c, size, build, tagRequest)) {
        c.ssidRequestOutstanding = false;
        return;
    }
    c.ssidPacketCount = 0;
    c.ssidRequestTime = services_.now();
    if (state.hardware.product == familySondu25 && !state.hardware.ssidWithoutScanPhases) {
        // This family is sent the request a second time, a second later.
        services_.environment->sleepMs(secondSsidRequestDelayMs);
        // Builds the request anew, because the first buffer now belongs to the write queue. The
        // sleep has held up the whole tick, so runThread adds no pacing sleep after it.
        queueCommand(c, size, build, tagSecondSsidRequest);
    }
}
