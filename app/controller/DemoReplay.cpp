/*
 * Plays recorded packet files through the link's states, one step per tick, as if an instrument
 * were answering. Each tick builds a short-lived Tick, which first checks whether a scan phase is
 * due and then acts on the current state. Replies and stream chunks go to the data handler, whose
 * handling of them can move the state on before the call returns. What must last between ticks is
 * kept in the shared record or in the replay's feeds.
 */
#include "controller/DemoReplay.h"

#include "controller/ControllerServices.h"
#include "controller/DemoFiles.h"
#include "controller/DeviceControllerState.h"
#include "controller/PacketDataHandler.h"
#include "controller/StreamStartSteps.h"
#include "history/HistoryDatabase.h"
#include "protocols/AccessoryProtocol.h"
#include "protocols/AccessoryProtocolSondu.h"
#include "protocols/AccessoryProtocolSondu2.h"
#include "protocols/AccessoryProtocolSonduS1G.h"
#include "state/AppState.h"

namespace {

constexpr uint8_t familySub1GHz = AccessoryProtocolSonduS1G::familyCode;

// What several demo steps ask of the settings.
struct DemoView {
    bool spectrumMode;
    bool ssidTable;
    bool waterfallOnly;
    bool scanPhases;
    float scanIntervalSeconds;

    explicit DemoView(const AppState& app)
        : spectrumMode(app.commonSettings.displayMode == DisplayMode::spectrum),
          ssidTable(app.spectrumSettings.ssidScanOn != 0),
          waterfallOnly(app.spectrumSettings.viewMode == ViewMode::waterfall),
          scanPhases(app.hardware.ssidWithoutScanPhases == 0),
          scanIntervalSeconds(app.spectrumSettings.ssidRefreshSeconds)
    {}
};

bool elapsed(int64_t now, int64_t since, float seconds)
{
    // A since of 0 means not fed yet and is due at once. With since 1000 and 0.5 seconds, the
    // answer turns true at 1500.
    return since == 0 || now - since >= static_cast<int64_t>(seconds * 1000.0f);
}

} // namespace

// Reads the clock once, so that every comparison and stored time of a tick uses the same moment.
// Members hold references to the replay and the record, so a Tick must not outlive them.
class DemoReplay::Tick {
public:
    Tick(DemoReplay& replay, const DemoModel& model)
        : d_(replay), f_(replay.feeds_), c_(replay.controller_), app_(*replay.services_.appState), model_(model),
          now_(replay.services_.now())
    {}

    void run()
    {
        // identify() clears the flag before it feeds the reply, so takeIdentity() is reached only
        // if the flag is set again along with the state; otherwise the next tick starts over at
        // discover here.
        if (!c_.identified && c_.state != LinkState::discover)
            c_.state = LinkState::discover;
        // Must come before the switch: it may set stopStream, which the switch then acts on in the
        // same tick.
        runScanTiming();
        switch (c_.state.load()) {
        case LinkState::discover:
        case LinkState::awaitingDiscoverReply:
            identify();
            break;
        case LinkState::identified:
            takeIdentity();
            break;
        case LinkState::authenticate:
        case LinkState::awaitingAuthentication:
        case LinkState::authenticationAccepted:
        case LinkState::authenticationRejected:
            c_.ready = true; // no authentication in the demo
            c_.state = LinkState::sendSettings;
            break;
        case LinkState::sendSettings:
        case LinkState::awaitingSettingsAck:
            // Set before the feeding, because the data handler runs inside that call; set
            // afterwards, it would overwrite a state the reply led to. While the state stays here,
            // each tick feeds the file again.
            c_.state = LinkState::awaitingSettingsAck;
            feedWholeFile(demoSettingsFile(model_));
            break;
        case LinkState::startStream:
            startStream();
            break;
        case LinkState::queryBattery:
        case LinkState::awaitingBatteryReply:
        case LinkState::batteryAnswered:
        case LinkState::requestStream:
        case LinkState::awaitingData:
        case LinkState::streaming:
            stream();
            break;
        case LinkState::stopStream:
        case LinkState::awaitingStreamStop:
            // There is no instrument to confirm the stop, so the wait is skipped. A scan phase
            // thus takes one tick to reach stopped, a second to apply the pending change, and
            // streams again from the third if no settings are resent.
            c_.state = LinkState::stopped;
            break;
        case LinkState::stopped:
            applyPendingChange();
            break;
        default:
            break;
        }
    }

private:
    void feed(unsigned char* bytes, unsigned length) { d_.dataHandler_.onData(nullptr, bytes, length); }

    // Discover and settings replies are read afresh every time.
    void feedWholeFile(const std::string& path)
    {
        // The bytes live only until this function returns. If the file cannot be read nothing is
        // fed, the state stays as it is and the next tick tries again.
        kite::Data reply;
        if (loadDemoFile(reply, path))
            feed(reply.getBytes(), static_cast<unsigned>(reply.getSize()));
    }

    void runScanTiming()
    {
        const DemoView v(app_);
        const LinkState state = c_.state;
        // An interval of 0 starts no phase here; startStream() treats it as scanning from the
        // start. With 30 seconds and a phase start at 10000, the next phase is due from 40000.
        const bool scanDue = v.scanIntervalSeconds > 0 && !c_.ssidScanActive &&
                             now_ - c_.scanPhaseStart >= static_cast<int64_t>(v.scanIntervalSeconds * 1000.0f);
        if (c_.identified && v.spectrumMode && v.ssidTable && !v.waterfallOnly && v.scanPhases &&
            isReceivingStream(state) && scanDue) {
            c_.state = LinkState::stopStream;
            c_.changePending = true;
            c_.ssidScanActive = true;
        }
        // Keeps moving the start while only the waterfall is shown, so that a full interval passes
        // after leaving that view before a scan interrupts the stream.
        if (v.ssidTable && v.scanPhases && v.waterfallOnly)
            c_.scanPhaseStart = now_;
    }

    // The data handler identifies the family and moves to `identified`.
    void identify()
    {
        // Back to 0 so that the next stream start counts as the first, which begins with a scan
        // phase in startStream().
        c_.streamStartCount = 0;
        c_.identified = false;
        c_.ready = false;
        c_.state = LinkState::awaitingDiscoverReply;
        feedWholeFile(demoDiscoverFile(model_));
    }

    // Leaves the flags that startStream() acts on later: a first stream, with traces to clear. The
    // state then skips the authentication exchange, and the next tick marks the link ready and
    // goes on to the settings.
    void takeIdentity()
    {
        c_.identified = true;
        c_.clearTracesOnStart = true;
        c_.keepAccessPoints = false;
        c_.firstStreamAfterConnect = true;
        applyPowerDefaults();
        if (app_.liveHistory && app_.liveHistory->isOpen())
            app_.liveHistory->insertHardwareInfo();
        c_.state = LinkState::authenticationAccepted;
    }

    // Settings under which the recorded power traces show their trigger.
    void applyPowerDefaults()
    {
        // Relies on the hardware record already describing the demo instrument, both for the
        // family here and for the 900 MHz support below.
        const uint8_t family = app_.hardware.product;
        PowerSettings& p = app_.powerSettings;
        p.triggerPower = TriggerSource::power;
        p.timeScaleIndex = family == AccessoryProtocolSondu::familyCode ? 16 : 15;
        p.analogLevel = family == AccessoryProtocolSondu2::familyCode ? -36.31f : -31.7f;
        p.triggerPosition = family == AccessoryProtocolSondu::familyCode ? 1.6e-05f : 3.52e-05f;
        p.triggerHoldoff = 0.001f;
        if (family != familySub1GHz)
            return;
        // The scenario picks the region the recording was made in.
        app_.spectrumSettings.band = SpectrumBand::SubGhz;
        app_.spectrumSettings.subGhzRegion =
            demoSubGhzRegion(app_.demoSettings.demoScenario, app_.hardware.supports900MHz);
    }

    void startStream()
    {
        StreamStartSteps& steps = d_.streamStart_;
        // Asked before the history is reset and the first-stream flag cleared, since both would
        // change the answer. Later starts never count as resumed.
        const bool resumed =
            c_.firstStreamAfterConnect && steps.resumesLiveHistory(StreamStartSteps::StreamSource::demo);
        if (c_.firstStreamAfterConnect) {
            if (steps.resetLiveHistory())
                steps.resetTimeline();
            c_.firstStreamAfterConnect = false;
        } else {
            steps.recordSettingsInHistory();
        }
        c_.dataLogHeaderPending = true;
        // Counted before the scan decision below, which expects 1 at the first start. With an
        // interval of 30 seconds the first start scans, and the second does so only if
        // forceSsidScan is set.
        ++c_.streamStartCount;
        c_.state = LinkState::requestStream;
        if (c_.clearTracesOnStart)
            steps.resetTracesForStreamStart(resumed ? StreamStartSteps::TraceReset::resumed
                                                    : StreamStartSteps::TraceReset::cleared);
        app_.triggerStatus = 2;
        c_.lastTriggerTime = now_;

        const DemoView v(app_);
        c_.scanPhaseStart = now_;
        c_.ssidScanActive = v.spectrumMode && v.ssidTable && !v.waterfallOnly &&
                            (v.scanIntervalSeconds == 0.0f || c_.streamStartCount == 1 || c_.forceSsidScan);
        c_.forceSsidScan = false;

        // Every file is read again from its start.
        for (kite::Data* data : {&f_.power.data, &f_.ssid.data, &f_.spectrum24.data, &f_.spectrum5.data,
                                 &f_.spectrum6.data, &f_.subGhz.data})
            data->clear();
        for (int* offset : {&f_.power.offset, &f_.ssid.offset, &f_.spectrum24.offset, &f_.spectrum5.offset,
                            &f_.spectrum6.offset, &f_.subGhz.offset})
            *offset = 0;
        // Zero makes each kind due at the first tick of the stream, and lets the first SSID delay
        // begin anew.
        f_.lastPowerFeed = f_.lastSpectrumFeed = f_.ssidPhaseStart = f_.lastSsidFeed = 0;
    }

    void stream()
    {
        if (app_.inBackground)
            return;
        const RunState runState = app_.runState;
        // The link then rests in stopped until a change is pending, so resuming needs
        // changePending set.
        if (isPausedOrCaptured(runState)) {
            c_.state = LinkState::stopStream;
            return;
        }
        if (!isRunningOrArmed(runState))
            return;
        if (app_.commonSettings.displayMode == DisplayMode::spectrum) {
            feedSelectedBand();
            feedSsid();
        } else {
            feedPower();
        }
    }

    // Refers to the file in the replay's feeds, so that the bytes read and the advanced offset are
    // still there at the next tick.
    struct BandFeed {
        bool supported;
        kite::Data& data;
        int& offset;
    };

    BandFeed bandFeed(BandSlot slot)
    {
        const HardwareInfo& h = app_.hardware;
        switch (slot) {
        case BandSlot::SubGhz: {
            const auto region = static_cast<int>(app_.spectrumSettings.subGhzRegion);
            // Regions 0 to 5 share the 900 MHz support, 6 needs 315 MHz and 7 needs 433 MHz; a
            // higher number is unsupported.
            const bool regionSupported = region <= 5   ? h.supports900MHz
                                         : region == 6 ? h.supports315MHz
                                         : region == 7 ? h.supports433MHz
                                                       : false;
            return {h.supportsSubGhz && regionSupported, f_.subGhz.data, f_.subGhz.offset};
        }
        case BandSlot::Ghz5:
            return {h.supports5GHz != 0, f_.spectrum5.data, f_.spectrum5.offset};
        case BandSlot::Ghz6:
            return {h.supports6GHz != 0, f_.spectrum6.data, f_.spectrum6.offset};
        case BandSlot::Ghz2p4:
            break;
        }
        return {h.supports2p4GHz != 0, f_.spectrum24.data, f_.spectrum24.offset};
    }

    void feedSelectedBand()
    {
        const BandSlot slot = bandSlotOf(app_.spectrumSettings.band);
        BandFeed band = bandFeed(slot);
        if (!band.supported || !elapsed(now_, f_.lastSpectrumFeed, app_.hardware.sweepPeriodSeconds[slotIndex(slot)]))
            return;
        const unsigned chunk = demoChunkFor(model_, slot);
        if (app_.demoSettings.demoActive == 0 && chunk != 0) {
            const std::string path = demoSpectrumFile(model_, slot, app_.demoSettings.demoScenario,
                                                      static_cast<int>(app_.spectrumSettings.subGhzRegion));
            if (loadDemoFile(band.data, path))
                if (unsigned char* at = nextDemoChunk(band.data, band.offset, chunk))
                    feed(at, chunk);
        }
        // Set even when nothing was fed, so a missing file is tried once per sweep period and not
        // at every tick.
        f_.lastSpectrumFeed = now_;
    }

    void feedSsid()
    {
        const DemoSettings& demo = app_.demoSettings;
        // Without demoActive, access points are played only for scenario 1, the Wifi recordings,
        // and only with demoOption set.
        if (!DemoView(app_).ssidTable || !(demo.demoActive || (demo.demoScenario == 1 && demo.demoOption)))
            return;
        if (f_.ssidPhaseStart == 0)
            f_.ssidPhaseStart = now_;
        // With a first delay of 2 seconds and a next delay of 0.5, the first frame is due 2000 ms
        // after the phase start and the second 500 ms after the first was fed.
        const float firstDelay = demo.demoActive ? 0.0f : app_.hardware.ssidFirstDelaySeconds;
        if (now_ - f_.ssidPhaseStart < static_cast<int64_t>(firstDelay * 1000.0f) ||
            !elapsed(now_, f_.lastSsidFeed, app_.hardware.ssidNextDelaySeconds))
            return;
        f_.lastSsidFeed = now_;
        if (demo.demoActive) {
            f_.ssid.offset = 0;
            return;
        }
        kite::Data& data = f_.ssid.data;
        if (!loadDemoFile(data, demoSsidFile(model_)))
            return;
        const std::shared_ptr<AccessoryProtocol> protocol = c_.currentProtocol();
        const int64_t size = data.getSize();
        int& offset = f_.ssid.offset;
        // SSID frames are not cut into fixed chunks: the protocol reads each length from the bytes
        // at the cursor. A missing protocol or a cursor at the end gives 0.
        const int n = protocol && offset >= 0 && offset < size
                          ? protocol->getFrameLength(data.getBytes() + offset, static_cast<unsigned>(size - offset))
                          : 0;
        // Rewinding uses up this turn. In a 100-byte file with frames of 60 and 40 bytes, the
        // third turn finds the cursor at 100 and only returns it to 0; the fourth feeds the first
        // frame again.
        if (n < 1 || size < offset + static_cast<int64_t>(n)) {
            offset = 0;
            return;
        }
        feed(data.getBytes() + offset, static_cast<unsigned>(n));
        offset += n;
    }

    void feedPower()
    {
        if (!elapsed(now_, f_.lastPowerFeed, app_.hardware.powerTracePeriodSeconds))
            return;
        // A power chunk of 0 is tested first, so no file is looked for when the model has none.
        if (model_.powerChunk != 0 &&
            loadDemoFile(f_.power.data, demoPowerFile(model_, app_.demoSettings.demoScenario)))
            if (unsigned char* at = nextDemoChunk(f_.power.data, f_.power.offset, model_.powerChunk))
                feed(at, model_.powerChunk);
        f_.lastPowerFeed = now_;
    }

    // No stream control in the demo: a change resends the settings or
    // streams on at once.
    void applyPendingChange()
    {
        if (!c_.changePending)
            return;
        // Resending the settings leads through startStream(), which rewinds the files. Otherwise
        // the stream goes on from the present offsets, without a new entry in the history.
        if (c_.resendSettings) {
            c_.resendSettings = false;
            c_.state = LinkState::sendSettings;
        } else {
            c_.state = LinkState::requestStream;
        }
        c_.changePending = false;
    }

    DemoReplay& d_;
    Feeds& f_;
    DeviceControllerState& c_;
    AppState& app_;
    const DemoModel& model_;
    const int64_t now_;
};

DemoReplay::DemoReplay(const ControllerServices& services, DeviceControllerState& controller,
                       PacketDataHandler& dataHandler, StreamStartSteps& streamStart)
    : services_(services), controller_(controller), dataHandler_(dataHandler), streamStart_(streamStart)
{}

void DemoReplay::tick()
{
    AppState& app = *services_.appState;
    app.ssidScanPending = false;
    // The Tick is gone after this statement; a negative setting, like one past the table, plays
    // nothing.
    if (const DemoModel* model = demoModelFor(app.demoSettings.demoModel))
        Tick(*this, *model).run();
}
