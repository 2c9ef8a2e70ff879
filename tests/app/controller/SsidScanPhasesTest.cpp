/*
 * Drives a controller against a scripted instrument to check how access-point scans share the
 * stream with the spectrum sweep. The fixture registers the replies, attaches and runs the
 * handshake up to the stream start; each test then steps on and reads the bytes written, the link
 * states passed and the controller's record. Switching between scan and sweep goes through a
 * stream stop and a new stream request. The timing test instead sets the record by hand and runs
 * single ticks. The last test checks how access points already listed affect the amplitude axis.
 */
#include "ControllerHarness.h"

#include "radio/AccessPoint.h"

namespace {

// Both requests are looked for as byte runs in everything the rig has written, to count them and
// to compare their order.
const std::vector<unsigned char> scanRequest{0xAA, 0x03, 0x07};
const std::vector<unsigned char> sweepRequest{0xAA, 0x03, 0x05};
// The start acknowledgement, then an SSID packet with no records: fewer
// than a full packet's worth means the scan is complete.
const std::vector<unsigned char> scanStartedAndComplete{0xAA, 0xE1, 0x00, 0x00, 0xAA, 0xE0, 0x00, 0x00};

// A dual-band family-7 instrument in spectrum view with the access-point
// table on.
struct ScanningInstrument : ::testing::Test {
    // The replies are registered before attaching, so every handshake request finds its answer. It
    // halts at startStream, leaving the first stream request to the test. A failed ASSERT in here
    // only leaves this helper, so the test body would still go on.
    void connect()
    {
        rig.answer(discoverCode, dualBandDiscoverReply());
        rig.answer(settingsCode, settingsAck);
        rig.answer(streamControlCode, streamControlAck);
        rig.answer(ssidCode, scanStartedAndComplete);
        ASSERT_TRUE(rig.attach());
        ASSERT_TRUE(rig.stepUntil(LinkState::startStream, 20)) << describe(rig.trace);
    }
    DeviceControllerState& record() { return rig.controller->controllerState(); }
    ControllerRig rig{7};
};

TEST_F(ScanningInstrument, FirstStreamScansThenSweeps)
{
    connect();
    for (int i = 0; i < 6; ++i)
        rig.step();
    // The first requestStream is the scan, which its complete reply ends; the second, after the
    // stop, is the sweep. Only the beginning of the trace is compared, so later states do not
    // matter.
    EXPECT_TRUE(startsWith(rig.trace, {LinkState::awaitingDiscoverReply, LinkState::identified, LinkState::sendSettings,
                                       LinkState::awaitingSettingsAck, LinkState::startStream, LinkState::requestStream,
                                       LinkState::awaitingData, LinkState::stopStream, LinkState::awaitingStreamStop,
                                       LinkState::stopped, LinkState::requestStream, LinkState::awaitingData}))
        << describe(rig.trace);
    // Two scan requests a second apart, then the sweep after the scan.
    const std::vector<unsigned char> sent = rig.written();
    EXPECT_EQ(occurrences(sent, scanRequest), 2);
    EXPECT_EQ(occurrences(sent, sweepRequest), 1);
    auto scan = std::search(sent.begin(), sent.end(), scanRequest.begin(), scanRequest.end());
    auto sweep = std::search(sent.begin(), sent.end(), sweepRequest.begin(), sweepRequest.end());
    // Compares the first occurrence of each request; the counts above make sure that both were
    // found.
    EXPECT_LT(scan, sweep);
    EXPECT_FALSE(record().ssidScanActive);
    EXPECT_FALSE(rig.state.ssidScanPending);
}

TEST_F(ScanningInstrument, IntervalZeroScansAtEveryStreamStart)
{
    rig.state.spectrumSettings.ssidRefreshSeconds = 0.0f;
    connect();
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(rig.stepUntil(LinkState::streaming, 10)) << describe(rig.trace);
        EXPECT_TRUE(record().ssidScanActive);
        EXPECT_TRUE(rig.state.ssidScanPending);
        // Makes the controller restart the stream, so that the next round sees a fresh start.
        rig.controller->requestSettingsChange(true, false, false);
    }
    ASSERT_TRUE(rig.stepUntil(LinkState::streaming, 10));
    // Three stream starts with two requests each give 6, and with the interval at zero no sweep
    // comes between them.
    EXPECT_EQ(occurrences(rig.written(), scanRequest), 6);
    EXPECT_EQ(occurrences(rig.written(), sweepRequest), 0);
}

// The scan-phase timing of a tick while streaming, from the times since the
// phase began and since the last SSID packet: a scan that starts or ends
// stops the stream in the same tick (awaiting the stop).
TEST_F(ScanningInstrument, ScanPhaseTiming)
{
    connect();
    // Without SSID replies nothing from the instrument can change the packet count or times that
    // each case sets.
    rig.silence(ssidCode);
    // One row is the record before a tick and the result expected after it. Neighbouring rows sit
    // on either side of a limit: 29000 ms leaves a 30 s interval running and 30000 ms ends it, and
    // after records 300 ms of quiet keeps the scan while 400 ms ends it.
    struct Case {
        const char* what;
        // In seconds, while the two times below are in milliseconds; 0 means scanning
        // continuously.
        float interval;
        // Goes into ssidScanOff.
        bool utilisation;
        bool battery;
        bool active;
        uint32_t packets;
        int64_t sincePhase;
        int64_t sincePacket;
        LinkState state;
        // Can stay true although the stream stops: on battery a continuous scan is restarted, not
        // ended, after 2 minutes or after 30 s of quiet.
        bool activeAfter;
    };
    const Case cases[] = {
        {"interval elapsed", 30, false, false, false, 0, 30000, 0, LinkState::awaitingStreamStop, true},
        {"interval running", 30, false, false, false, 0, 29000, 0, LinkState::streaming, false},
        {"records then 400 ms quiet", 30, false, false, true, 1, 500, 400, LinkState::awaitingStreamStop, false},
        {"records still coming", 30, false, false, true, 1, 500, 300, LinkState::streaming, true},
        {"utilisation after 10 s quiet", 30, true, false, true, 0, 500, 10000, LinkState::awaitingStreamStop, false},
        {"nothing heard for 10 s", 30, false, false, true, 0, 10000, 10000, LinkState::awaitingStreamStop, false},
        {"nothing heard yet", 30, false, false, true, 0, 9000, 9000, LinkState::streaming, true},
        {"continuous, idle", 0, false, false, false, 0, 0, 0, LinkState::awaitingStreamStop, true},
        {"continuous, battery, 2 minutes", 0, false, true, true, 0, 120000, 0, LinkState::awaitingStreamStop, true},
        {"continuous, mains, 2 minutes", 0, false, false, true, 0, 120000, 0, LinkState::streaming, true},
        {"continuous, battery, 30 s quiet", 0, false, true, true, 1, 1000, 30000, LinkState::awaitingStreamStop, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rig.state.spectrumSettings.ssidRefreshSeconds = c.interval;
        rig.state.spectrumSettings.ssidScanOff = c.utilisation;
        rig.state.hardware.hasBattery = c.battery;
        // Set to now, so that the time since the last battery query is zero in every case.
        record().lastBatteryQueryTime = rig.environment->time.load();
        // Cleared because an earlier case may have left it set, and the last check must see only
        // what this tick did.
        record().changePending = false;
        record().ssidScanActive = c.active;
        record().ssidPacketCount = c.packets;
        // Start times are moved back from the rig's clock, so no case has to wait for its time to
        // pass.
        record().scanPhaseStart = rig.environment->time.load() - c.sincePhase;
        record().lastSsidPacketTime = rig.environment->time.load() - c.sincePacket;
        // Forced for each case, since the one before may have ended awaiting the stream stop.
        rig.controller->setConnectionState(LinkState::streaming);
        rig.controller->runTick();
        EXPECT_EQ(rig.controller->getConnectionState(), c.state);
        EXPECT_EQ(record().ssidScanActive, c.activeAfter);
        EXPECT_EQ(record().changePending, c.state == LinkState::awaitingStreamStop);
    }
}

TEST_F(ScanningInstrument, KeptAccessPointsRaiseTheAxisWithinTheBand)
{
    rig.state.spectrumSettings.amplitudeZoom = 1;
    connect();
    ASSERT_TRUE(rig.stepUntil(LinkState::awaitingData, 10));
    const float defaultTop = rig.state.bandDefaultTopAmplitude();
    const float maximum = rig.state.bandMaximumAmplitude();
    // With a gap above 4 dB the level chosen below lies over the default top, so the axis has to
    // rise.
    ASSERT_LT(defaultTop, maximum - 4.0f);
    // Places level + 2 midway between the two limits. With a default top of -40 and a maximum of
    // -20, the level is -32 and the expected axis top -30, which neither limit could give by
    // chance.
    const float level = (defaultTop + maximum) / 2.0f - 2.0f;
    auto accessPoint = [](int32_t band, float levelDbm) {
        auto* ap = new AccessPoint;
        ap->band = band;
        ap->levelDbm = levelDbm;
        return ap;
    };
    // The 5 GHz entry is the stronger one, yet it must not count: the top follows the 2.4 GHz
    // entry.
    rig.state.accessPoints = {accessPoint(AccessPoint::Band24Ghz, level),
                              accessPoint(AccessPoint::Band5Ghz, maximum + 10.0f)};
    rig.controller->requestSettingsChange(true, true, true);
    ASSERT_TRUE(rig.stepUntil(LinkState::awaitingData, 10));
    EXPECT_EQ(rig.state.accessPoints.size(), 2u);
    EXPECT_FLOAT_EQ(rig.state.amplitudeTop, level + 2.0f);

    rig.state.accessPoints.push_back(accessPoint(AccessPoint::Band24Ghz, maximum + 10.0f));
    rig.controller->requestSettingsChange(true, true, true);
    ASSERT_TRUE(rig.stepUntil(LinkState::awaitingData, 10));
    // The new entry would ask for maximum + 12, so the top is held at the band's maximum.
    EXPECT_FLOAT_EQ(rig.state.amplitudeTop, maximum);
}

} // namespace
