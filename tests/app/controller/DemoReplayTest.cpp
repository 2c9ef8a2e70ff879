/*
 * Replays demo files on a fake clock and checks which file is read, how far its cursor moves, and
 * which link state each tick leaves behind. A test builds a DemoRig for a model, usually jumps to
 * the streaming stage with streamAs, sets band, scenario or display mode, and then ticks. These
 * settings have to be in place before the first tick, because that tick may already feed.
 * DemoRig::tick moves the clock 50 ms after the demo tick, so a feed time stamped in the last tick
 * equals the clock minus 50.
 */
#include "DemoFixtures.h"

#include "../../support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Compares the loaded data with the file byte for byte. A file that can't be opened reads as empty
// and counts as a mismatch, so a wrong path can't pass by matching empty data. The sizes are
// compared first, which keeps memcmp within both buffers.
bool holdsFile(const kite::Data& data, const std::string& name)
{
    const std::vector<uint8_t> file = readDemoFile(name);
    return !file.empty() && data.getSize() == static_cast<int64_t>(file.size()) &&
           std::memcmp(data.getBytes(), file.data(), file.size()) == 0;
}

TEST(DemoReplay, Model6FeedsChunksOfThe5GHzWifiFileEvery5GHzPeriod)
{
    DemoRig rig(6);
    rig.streamAs(6);
    rig.app.spectrumSettings.band = SpectrumBand::Ghz5;
    rig.app.demoSettings.demoScenario = 1;
    const int64_t start = rig.clock->nowMs;
    // The period comes from the hardware record, which streamAs fills from the discover file, so
    // it can only be read after that call.
    const int64_t period = static_cast<int64_t>(rig.app.hardware.sweepPeriodSeconds[slotIndex(BandSlot::Ghz5)] * 1000);
    ASSERT_EQ(period, 1250);

    rig.tick();
    EXPECT_TRUE(
        holdsFile(rig.delegate->demoReplay().feeds().spectrum5.data, "packets/Sondu6E/Sondu6E_spectrum5GHzWifi.bin"));
    EXPECT_EQ(rig.delegate->demoReplay().feeds().spectrum5.offset, 772);
    EXPECT_EQ(rig.delegate->demoReplay().feeds().lastSpectrumFeed, start);
    // The first tick ran at start, and this loop runs the ticks from 50 to 1200 ms. It ends with
    // the clock at exactly 1250 ms and the offset still 772, so the next tick shows that a feed is
    // due as soon as the full period has passed.
    while (rig.clock->nowMs < start + period)
        rig.tick();
    EXPECT_EQ(rig.delegate->demoReplay().feeds().spectrum5.offset, 772);
    rig.tick();
    EXPECT_EQ(rig.delegate->demoReplay().feeds().spectrum5.offset, 2 * 772);
    EXPECT_EQ(rig.delegate->demoReplay().feeds().lastSpectrumFeed, start + period);
    // Only the file of the selected band is loaded; the other two buffers stay null.
    EXPECT_TRUE(rig.delegate->demoReplay().feeds().spectrum24.data.isNull());
    EXPECT_TRUE(rig.delegate->demoReplay().feeds().spectrum6.data.isNull());
}

TEST(DemoReplay, ModelWithoutTheBandReadsNoFileButAdvancesTheFeedTime)
{
    DemoRig rig(0);
    rig.streamAs(2); // hardware that has the 5 GHz band, model 0 has no files for it
    rig.app.spectrumSettings.band = SpectrumBand::Ghz5;
    rig.tick();
    EXPECT_TRUE(rig.delegate->demoReplay().feeds().spectrum5.data.isNull());
    EXPECT_TRUE(rig.delegate->demoReplay().feeds().spectrum24.data.isNull());
    // The feed time is stamped although no data was loaded. The clock has already moved on by the
    // 50 ms of the tick, hence the subtraction.
    EXPECT_EQ(rig.delegate->demoReplay().feeds().lastSpectrumFeed, rig.clock->nowMs - 50);
}

TEST(DemoReplay, ChunksNeverStraddleTheEndOfAFile)
{
    kite::Data data;
    std::vector<unsigned char> bytes(600);
    data.copy(bytes.data(), 600);
    int offset = 0;
    std::vector<long> fed;
    // Subtracting the start of the data turns each returned pointer into a position. After chunks
    // at 0 and 260 the offset is 520, and 520 + 260 = 780 exceeds 600, so the third chunk starts
    // at 0 again and the last 80 bytes are skipped.
    for (int i = 0; i < 5; ++i)
        fed.push_back(nextDemoChunk(data, offset, 260) - data.getBytes());
    EXPECT_EQ(fed, (std::vector<long>{0, 260, 0, 260, 0}));

    kite::Data shorter;
    shorter.copy(bytes.data(), 200);
    offset = 0;
    // Data shorter than one chunk, or null data, gives a null pointer and leaves the offset at 0,
    // since going back to the start would not yield a whole chunk either.
    EXPECT_EQ(nextDemoChunk(shorter, offset, 260), nullptr);
    EXPECT_EQ(nextDemoChunk(kite::Data(), offset, 260), nullptr);
    EXPECT_EQ(offset, 0);
}

TEST(DemoReplay, A600ByteFileWrapsAfterTwoChunks)
{
    // Declared before the rig so that it is destroyed after it: the rig's destructor first points
    // the resource root back to the usual folder.
    kite::test::TempFolder root;
    root.write("packets/SonduTern/SonduTern_spectrumWifi.bin", std::string(600, '\x55'));
    DemoRig rig(2, root.path());
    // The discover file is still found, because readDemoFile reads from the build's resource root
    // and not from the rig's temporary one.
    rig.streamAs(2);
    rig.app.demoSettings.demoScenario = 1;
    rig.app.spectrumSettings.ssidScanOn = 0;
    std::vector<int> offsets;
    // One tick plus four more make 250 ms, so the first tick of each pass is due for a feed. The
    // third feed would need bytes 520 to 780 of 600 and therefore starts over, which puts the
    // offset back at 260.
    for (int feed = 0; feed < 4; ++feed) {
        rig.tick();
        offsets.push_back(rig.delegate->demoReplay().feeds().spectrum24.offset);
        rig.tick(4); // the 0.25 s 2.4 GHz period
    }
    EXPECT_EQ(rig.delegate->demoReplay().feeds().spectrum24.data.getSize(), 600);
    EXPECT_EQ(offsets, (std::vector<int>{260, 520, 260, 520}));
}

TEST(DemoReplay, Model7DoesNothing)
{
    // Model 7 lies past the seven entries of demoModelFamilies, so streamAs, which indexes that
    // table, must not be called here.
    DemoRig rig(7);
    rig.app.ssidScanPending = true;
    rig.tick(5);
    // Five ticks take the link no further than waiting for a discover reply. The pending scan flag
    // is still cleared, and a feed time of 0 means that nothing was fed.
    EXPECT_EQ(rig.controller().state, LinkState::awaitingDiscoverReply);
    EXPECT_FALSE(rig.app.ssidScanPending);
    EXPECT_FALSE(rig.controller().identified);
    EXPECT_EQ(rig.delegate->demoReplay().feeds().lastSpectrumFeed, 0);
}

TEST(DemoReplay, SubGhzFeedsOnlyRegionsTheInstrumentSupports)
{
    const struct {
        SubGhzRegion region;
        bool fed;
    } cases[] = {{SubGhzRegion::Band315MHz, false}, {SubGhzRegion::Band433MHz, false}, {SubGhzRegion::Europe, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.region));
        DemoRig rig(3);
        rig.streamAs(3);
        rig.app.spectrumSettings.band = SpectrumBand::SubGhz;
        rig.app.spectrumSettings.subGhzRegion = c.region;
        // Three ticks cover 0 to 100 ms and bring a single 260 byte chunk for the supported
        // region.
        rig.tick(3);
        EXPECT_EQ(rig.delegate->demoReplay().feeds().subGhz.data.isNull(), !c.fed);
        EXPECT_EQ(rig.delegate->demoReplay().feeds().subGhz.offset, c.fed ? 260 : 0);
        // An unsupported region leaves the feed time at 0, unlike a model without files for the
        // band, where the time is stamped.
        EXPECT_EQ(rig.delegate->demoReplay().feeds().lastSpectrumFeed != 0, c.fed);
    }
}

TEST(DemoReplay, SsidPacketsComeOneWholePacketPerDelayAndWrap)
{
    DemoRig rig(2);
    rig.streamAs(2);
    rig.app.demoSettings.demoScenario = 1;
    const int64_t delay = static_cast<int64_t>(rig.app.hardware.ssidNextDelaySeconds * 1000);
    const int64_t size = static_cast<int64_t>(readDemoFile("packets/SonduTern/SonduTern_ssid.bin").size());
    std::vector<int> offsets;
    for (int feed = 0; feed < 5; ++feed) {
        rig.tick();
        offsets.push_back(rig.delegate->demoReplay().feeds().ssid.offset);
        // Together with the tick above this makes delay / 50 ticks, one full delay as long as the
        // delay is a multiple of 50 ms.
        rig.tick(static_cast<int>(delay / 50) - 1);
    }
    // The file holds three packets of equal size. After the third the cursor stands at the end of
    // the file; the fourth turn only sets it back to 0, and the fifth moves past the first packet
    // again.
    const int packet = static_cast<int>(size / 3);
    EXPECT_EQ(offsets, (std::vector<int>{packet, 2 * packet, 3 * packet, 0, packet}));
}

TEST(DemoReplay, SsidStepNeedsTheWifiScenarioOrTheActiveFlag)
{
    DemoRig rig(2);
    rig.streamAs(2);
    rig.app.demoSettings.demoScenario = 0;
    rig.tick(3);
    EXPECT_TRUE(rig.delegate->demoReplay().feeds().ssid.data.isNull());
    EXPECT_FALSE(rig.delegate->demoReplay().feeds().spectrum24.data.isNull());

    // The active flag stops every file and keeps the SSID cursor at 0.
    DemoRig active(2);
    active.streamAs(2);
    active.app.demoSettings.demoActive = 1;
    active.tick();
    EXPECT_TRUE(active.delegate->demoReplay().feeds().ssid.data.isNull());
    EXPECT_TRUE(active.delegate->demoReplay().feeds().spectrum24.data.isNull());
    // Both feed times are stamped although no file was loaded.
    EXPECT_EQ(active.delegate->demoReplay().feeds().lastSsidFeed, active.clock->nowMs - 50);
    EXPECT_EQ(active.delegate->demoReplay().feeds().lastSpectrumFeed, active.clock->nowMs - 50);
}

TEST(DemoReplay, PowerModeFeedsPowerChunksAtTheTracePeriod)
{
    DemoRig rig(1);
    rig.streamAs(1);
    rig.app.commonSettings.displayMode = DisplayMode::power;
    rig.app.demoSettings.demoScenario = 1;
    rig.tick(3); // 0.1 s period: fed at 0 and 100 ms
    // In power mode the power file is read in place of the spectrum file, and the cursor moves
    // 1254 bytes per feed.
    EXPECT_TRUE(holdsFile(rig.delegate->demoReplay().feeds().power.data, "packets/Sondu2/Sondu2_powerWifi.bin"));
    EXPECT_EQ(rig.delegate->demoReplay().feeds().power.offset, 2 * 1254);
    EXPECT_TRUE(rig.delegate->demoReplay().feeds().spectrum24.data.isNull());
}

TEST(DemoReplay, PauseAndBackgroundStopTheStream)
{
    DemoRig rig(2);
    rig.streamAs(2);
    // In the background the tick neither feeds nor changes the link state, so the stream can go on
    // from the same state later.
    rig.app.inBackground = true;
    rig.tick();
    EXPECT_EQ(rig.controller().state, LinkState::requestStream);
    EXPECT_EQ(rig.delegate->demoReplay().feeds().lastSpectrumFeed, 0);
    rig.app.inBackground = false;
    // Pausing takes the link down one state per tick, through stopStream to stopped, where further
    // ticks leave it.
    rig.app.runState = RunState::paused;
    rig.tick();
    EXPECT_EQ(rig.controller().state, LinkState::stopStream);
    rig.tick();
    EXPECT_EQ(rig.controller().state, LinkState::stopped);
    rig.tick();
    EXPECT_EQ(rig.controller().state, LinkState::stopped);
}

// A time correction moves the wall clock alone: the feeds run on the
// monotonic clock and go on as before.
TEST(DemoReplay, AWallClockSetBackKeepsEveryFeedGoing)
{
    using Feeds = DemoReplay::Feeds;
    // The member pointer picks the feed time to watch, so one loop body serves the three feeds.
    const struct {
        const char* name;
        int model;
        DisplayMode displayMode;
        int64_t Feeds::*lastFeed;
    } feeds[] = {{"spectrum", 2, DisplayMode::spectrum, &Feeds::lastSpectrumFeed},
                 {"access points", 2, DisplayMode::spectrum, &Feeds::lastSsidFeed},
                 {"power", 1, DisplayMode::power, &Feeds::lastPowerFeed}};
    for (const auto& f : feeds) {
        SCOPED_TRACE(f.name);
        DemoRig rig(f.model);
        rig.streamAs(f.model);
        rig.app.demoSettings.demoScenario = 1;
        rig.app.commonSettings.displayMode = f.displayMode;
        rig.tick(100);
        const int64_t before = rig.delegate->demoReplay().feeds().*f.lastFeed;
        ASSERT_NE(before, 0);
        // The step of 180 s is far longer than the 5 s simulated by the next 100 ticks. A feed
        // timed by the wall clock would see negative elapsed time throughout and its stamp would
        // not move.
        rig.clock->wallClockStepMs = -180'000;
        rig.tick(100);
        EXPECT_GT(rig.delegate->demoReplay().feeds().*f.lastFeed, before);
    }
}

TEST(DemoReplay, PendingChangeResendsSettingsOrStreamsOn)
{
    // A pending change takes the link out of stopped in one tick. resendSettings decides whether
    // the settings are sent first or the stream is requested directly, and both flags are used up
    // either way.
    for (bool resend : {true, false}) {
        DemoRig rig(2);
        rig.streamAs(2);
        rig.controller().state = LinkState::stopped;
        rig.controller().changePending = true;
        rig.controller().resendSettings = resend;
        rig.tick();
        EXPECT_EQ(rig.controller().state, resend ? LinkState::sendSettings : LinkState::requestStream);
        EXPECT_FALSE(rig.controller().changePending);
        EXPECT_FALSE(rig.controller().resendSettings);
    }
}

TEST(DemoReplay, StreamStartEmptiesTheBuffersSoFilesAreReadFromTheirStart)
{
    DemoRig rig(2);
    rig.streamAs(2);
    rig.app.demoSettings.demoScenario = 1;
    rig.tick(6);
    ASSERT_FALSE(rig.delegate->demoReplay().feeds().spectrum24.data.isNull());
    ASSERT_NE(rig.delegate->demoReplay().feeds().spectrum24.offset, 0);
    ASSERT_NE(rig.delegate->demoReplay().feeds().ssid.offset, 0);

    rig.controller().state = LinkState::startStream;
    // Set to 0 so that the change to 2 made by the stream start is visible.
    rig.app.triggerStatus = 0;
    const uint32_t starts = rig.controller().streamStartCount;
    rig.tick();
    EXPECT_EQ(rig.controller().state, LinkState::requestStream);
    EXPECT_EQ(rig.controller().streamStartCount, starts + 1);
    EXPECT_EQ(rig.app.triggerStatus, 2);
    EXPECT_TRUE(rig.controller().dataLogHeaderPending);
    // The start tick empties the buffers without feeding. With the feed times back at 0, the next
    // tick can feed at once.
    EXPECT_TRUE(rig.delegate->demoReplay().feeds().spectrum24.data.isNull());
    EXPECT_TRUE(rig.delegate->demoReplay().feeds().ssid.data.isNull());
    EXPECT_EQ(rig.delegate->demoReplay().feeds().spectrum24.offset, 0);
    EXPECT_EQ(rig.delegate->demoReplay().feeds().ssid.offset, 0);
    EXPECT_EQ(rig.delegate->demoReplay().feeds().lastSpectrumFeed, 0);
    EXPECT_EQ(rig.delegate->demoReplay().feeds().lastSsidFeed, 0);
}

TEST(DemoReplay, IdentityTakesThePowerDefaultsOfTheFamily)
{
    const struct {
        uint8_t family;
        int32_t timeScaleIndex;
        float level;
        float position;
    } cases[] = {{2, 16, -31.7f, 1.6e-05f},
                 {6, 15, -36.31f, 3.52e-05f},
                 {7, 15, -31.7f, 3.52e-05f},
                 {12, 15, -31.7f, 3.52e-05f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.family));
        // The rig stays on model 0 while the product varies, so the defaults are shown to follow
        // the hardware record and not the chosen demo model.
        DemoRig rig(0);
        rig.app.hardware.product = c.family;
        // Starts from another trigger source so that the switch to power shows.
        rig.app.powerSettings.triggerPower = TriggerSource::digital;
        rig.controller().identified = true;
        rig.controller().state = LinkState::identified;
        rig.tick();
        const PowerSettings& p = rig.app.powerSettings;
        EXPECT_EQ(p.triggerPower, TriggerSource::power);
        EXPECT_EQ(p.timeScaleIndex, c.timeScaleIndex);
        EXPECT_FLOAT_EQ(p.analogLevel, c.level);
        EXPECT_FLOAT_EQ(p.triggerPosition, c.position);
        EXPECT_FLOAT_EQ(p.triggerHoldoff, 0.001f);
        EXPECT_EQ(rig.controller().state, LinkState::authenticationAccepted);
        EXPECT_TRUE(rig.controller().firstStreamAfterConnect);
        EXPECT_TRUE(rig.controller().clearTracesOnStart);
        rig.tick();
        EXPECT_EQ(rig.controller().state, LinkState::sendSettings);
        EXPECT_TRUE(rig.controller().ready);
    }
}

TEST(DemoReplay, SubGhzScenarioPicksTheRegion)
{
    // The same scenario number can mean different regions: 10 gives Usa on model 3 but Band315MHz
    // on model 4. Numbers without a region of their own fall back, such as 1 to Usa on model 3 and
    // to Band433MHz on model 4.
    const struct {
        int model;
        uint8_t scenario;
        SubGhzRegion region;
    } cases[] = {{3, 5, SubGhzRegion::China},     {3, 9, SubGhzRegion::Singapore},   {3, 1, SubGhzRegion::Usa},
                 {3, 10, SubGhzRegion::Usa},      {4, 10, SubGhzRegion::Band315MHz}, {4, 1, SubGhzRegion::Band433MHz},
                 {4, 6, SubGhzRegion::Band433MHz}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.model << " " << int(c.scenario));
        DemoRig rig(c.model);
        rig.app.hardware = identifyDemoModel(c.model).hardware;
        rig.app.demoSettings.demoScenario = c.scenario;
        rig.controller().identified = true;
        // The band and region are chosen in the tick that handles the identified state, so the
        // test enters there instead of using streamAs, which would skip it.
        rig.controller().state = LinkState::identified;
        rig.tick();
        EXPECT_EQ(rig.app.spectrumSettings.band, SpectrumBand::SubGhz);
        EXPECT_EQ(rig.app.spectrumSettings.subGhzRegion, c.region);
    }
}

} // namespace
