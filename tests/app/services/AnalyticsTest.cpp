/*
 * Usage records are built from a prepared state and checked at fixed byte offsets, while counters,
 * first-use times and the record queue are also taken through a key store. The fixture ties one
 * state and one store to the analytics object: a test sets fields or stored keys, may run usage
 * ticks, and then builds a new record to see the effect. Counts add up in the state from tick to
 * tick until they are cleared. A record takes 616 bytes of a larger slot and carries its own
 * length, which the stored queue relies on to find where the next record starts.
 */
#include "AnalyticsTestSupport.h"

#include "services/UsageCounters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ctime>

namespace {

using analyticsTest::le16;

bool isLowerHex32(const std::string& id)
{
    // The length test is needed as well, because an empty string has no wrong character and would
    // pass the search alone. Dashes and upper case letters are rejected.
    return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

class AnalyticsTest : public ::testing::Test {
protected:
    // Configures the analytics object before each test body, so a test that needs another
    // environment calls configure again.
    void SetUp() override { analytics.configure(analyticsTest::environmentFor(state, store)); }

    std::array<uint8_t, AnalyticsRecord::slotSize> build()
    {
        std::array<uint8_t, AnalyticsRecord::slotSize> slot;
        // The filler makes a byte the builder leaves unwritten show up as 0xEE instead of passing
        // for a zero, which matters for the many checks that expect 0.
        slot.fill(0xEE);
        // The return value is the record length, not the slot size. EXPECT is used because the
        // fatal ASSERT form does not compile in a function that returns a value.
        EXPECT_EQ(analytics.buildUsageRecord(slot.data()), 616);
        return slot;
    }
    // Reads up to the first zero byte, so comparing the result with a full string also proves that
    // the field is terminated.
    std::string text(const uint8_t* record, int offset) { return reinterpret_cast<const char*>(record + offset); }
    // The bytes are copied because a float may not be read through a pointer into a byte array,
    // whatever its alignment.
    float floatAt(const uint8_t* record, int offset)
    {
        float value;
        std::memcpy(&value, record + offset, 4);
        return value;
    }

    // The state and the store come before analytics so that they are destroyed after it, as its
    // environment is made from them.
    AppState state;
    analyticsTest::LockedStore store;
    Analytics analytics;
};

TEST_F(AnalyticsTest, RecordHeaderStringsAndIdentity)
{
    AnalyticsEnvironment environment = analyticsTest::environmentFor(state, store);
    environment.appVersion = "123456789AB"; // 11 characters fit
    environment.osVersion = std::string(30, 'o');
    environment.languageCode = "jpn_";
    analytics.configure(environment);
    state.hardware.product = 10;
    state.hardware.version = 3;
    state.hardware.candidate = 1;
    state.hardware.siliconId = std::string(45, 'a');

    const auto r = build();
    EXPECT_EQ(r[0], 7);
    EXPECT_EQ(r[1], 1);
    // The length is stored high byte first: 0x02 and 0x68 give 2 * 256 + 104 = 616. The counters
    // further on are read with le16 instead.
    EXPECT_EQ(r[2], 0x02);
    EXPECT_EQ(r[3], 0x68);
    EXPECT_EQ(text(r.data(), 4), "123456789AB");
    EXPECT_EQ(text(r.data(), 16), "Mac");
    // Long text is cut to leave room for the final zero: 23 characters and the zero fill the 24
    // bytes from 28 up to the language code at 52. In the same way "jpn_" keeps three characters
    // in its four bytes.
    EXPECT_EQ(text(r.data(), 28), std::string(23, 'o'));
    EXPECT_EQ(text(r.data(), 52), "jpn");
    EXPECT_EQ(text(r.data(), 56), "GB");
    EXPECT_EQ(text(r.data(), 60), "x86_64");
    EXPECT_TRUE(isLowerHex32(text(r.data(), 84)));
    EXPECT_EQ(text(r.data(), 84), state.getInstallationId(store));
    EXPECT_EQ(r[124], 0);
    EXPECT_EQ(r[125], 10);
    EXPECT_EQ(r[126], 3);
    EXPECT_EQ(r[127], 1);
    EXPECT_EQ(text(r.data(), 134), std::string(39, 'a'));
    // The bytes behind the record must be cleared too, although they lie outside the returned
    // length. Without that the 0xEE filler would still be there.
    for (size_t i = 616; i < 700; ++i)
        ASSERT_EQ(r[i], 0) << i;

    environment.appVersion = "123456789ABC"; // 12: the last one is cut
    analytics.configure(environment);
    EXPECT_EQ(text(build().data(), 4), "123456789AB");
}

TEST_F(AnalyticsTest, InstallationIdIsStableAndVersion4)
{
    state.ensureInstallationId(store);
    const std::string id = state.getInstallationId(store);
    ASSERT_TRUE(isLowerHex32(id)) << id;
    // With the dashes of a UUID left out, digit 12 is the version and digit 16 carries the
    // variant, whose top bits 10 allow 8, 9, a or b.
    EXPECT_EQ(id[12], '4');
    EXPECT_NE(std::string("89ab").find(id[16]), std::string::npos);
    // A later run (a new state over the same store) keeps it.
    AppState later;
    later.ensureInstallationId(store);
    EXPECT_EQ(later.getInstallationId(store), id);
    analyticsTest::LockedStore other;
    // The id belongs to the store, not to the state object: the same state gets a different id
    // from an empty second store.
    state.ensureInstallationId(other);
    EXPECT_NE(state.getInstallationId(other), id);
}

TEST_F(AnalyticsTest, FirstUseTimesAndDayDifference)
{
    EXPECT_FALSE(state.hasDemoRunBefore(store));
    EXPECT_EQ(state.demoFirstRunTimestamp(store), -1);
    auto r = build();
    // Before any first use these sixteen bytes are 0xFF rather than zero. They begin with the
    // eight-byte demo stamp at 268. The day difference at 288 is plain 0 in that case.
    for (int i = 268; i < 284; ++i)
        EXPECT_EQ(r[i], 0xFF) << i;
    EXPECT_EQ(le16(&r[288]), 0);

    const std::time_t before = std::time(nullptr);
    state.recordDemoFirstRun(store);
    const int demo = state.demoFirstRunTimestamp(store);
    EXPECT_GE(demo, before);
    state.recordDemoFirstRun(store); // the first run stays
    EXPECT_EQ(state.demoFirstRunTimestamp(store), demo);

    // A connection three and a half days before the demo stamp.
    store.setIntegerForKey("HardwareFirstConnectTimestamp", demo - 3 * 86400 - 43200);
    EXPECT_TRUE(state.hasHardwareEverConnected(store));
    r = build();
    // Connection minus demo is -302400 seconds, or -3.5 days. It is cut toward zero to -3, where
    // rounding down would give -4. The cast reads the 16 bits as a signed number.
    EXPECT_EQ(static_cast<int16_t>(le16(&r[288])), -3);

    // The stamp form of a known time: 2024-01-05 14:25:01 UTC.
    store.setIntegerForKey("DemoFirstRunTimestamp", 1704464701);
    r = build();
    // Year since 2000, month counted from 0, day, hour, minute, second, then two zero bytes.
    // January is therefore 0 while the day stays 5.
    const uint8_t expected[] = {24, 0, 5, 14, 25, 1, 0, 0};
    EXPECT_EQ(std::memcmp(&r[268], expected, 8), 0);
    // The current time stamp is near now.
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    // tm_year counts from 1900, so taking off 100 gives the years since 2000. The clock is read
    // after the record was built, so the finer fields could already differ.
    EXPECT_EQ(r[260], utc.tm_year - 100);
    EXPECT_EQ(r[261], utc.tm_mon);
}

TEST_F(AnalyticsTest, CalibrationBlockOnlyWhileConnected)
{
    HardwareInfo& hw = state.hardware;
    hw.powerCalibration = {0.5f, -90.0f};
    hw.calibration2p4GHz = {0.25f, -100.0f};
    hw.subGhzCalibration = {0.75f, -110.0f};
    hw.supports900MHz = 1;
    // As a signed byte 200 becomes -56, but the record keeps the same bits, so the unsigned byte
    // read back is 200 again.
    hw.noiseFloorRaw = {static_cast<int8_t>(200), 40, 50, 60};
    hw.supportsAttenuator = 1;
    hw.attenuationSteps = {0, 10, 20, 30, 0, 0, 0, 0};
    hw.attenuationExtra = 0x01020304;

    auto r = build();
    // All the calibration values are already set here, so the zeros come from the missing
    // connection and not from empty fields.
    for (int i = 176; i < 260; ++i)
        ASSERT_EQ(r[i], 0) << i;

    state.deviceConnected = true;
    r = build();
    EXPECT_FLOAT_EQ(floatAt(r.data(), 176), 0.5f);
    EXPECT_FLOAT_EQ(floatAt(r.data(), 180), -90.0f);
    EXPECT_FLOAT_EQ(floatAt(r.data(), 184), 0.25f);
    EXPECT_FLOAT_EQ(floatAt(r.data(), 192), 0.0f); // 5 GHz multiplier NaN
    EXPECT_FLOAT_EQ(floatAt(r.data(), 200), 0.0f); // no 315/433 MHz band
    EXPECT_FLOAT_EQ(floatAt(r.data(), 208), 0.75f);
    EXPECT_FLOAT_EQ(floatAt(r.data(), 212), -110.0f);
    // The record orders the noise floors differently from the array: entry 1 (40) is at 216 and
    // entry 0 (200) at 219. The values 50 and 60 do not appear, and the two bytes between are 0.
    EXPECT_EQ(r[216], 40);
    EXPECT_EQ(r[217], 0);
    EXPECT_EQ(r[218], 0);
    EXPECT_EQ(r[219], 200);
    // This is entry 1 of the attenuation steps, the integer 10 stored as a float. Clearing
    // supportsAttenuator further down turns it into 0 although the steps stay set.
    EXPECT_FLOAT_EQ(floatAt(r.data(), 228), 10.0f);
    int32_t extra;
    std::memcpy(&extra, &r[256], 4);
    EXPECT_EQ(extra, 0x01020304);

    hw.supportsAttenuator = 0;
    r = build();
    EXPECT_FLOAT_EQ(floatAt(r.data(), 228), 0.0f);
}

// The counters reach the record at their offsets, including the minute
// count in 32 bits and the hour bytes.
TEST_F(AnalyticsTest, TickCountsPowerTriggerAndScales)
{
    state.deviceConnected = true;
    HardwareInfo& hw = state.hardware;
    hw.supportsPower = 1;
    hw.supports2p4GHz = 1;
    // Every scale is 0.25, so five divisions are 1.25 at any time scale index. Twenty entries also
    // keep index 18, used later in this test, within the vector.
    hw.powerTimeScales.assign(20, 0.25f);
    hw.rollThresholdIndex = 0;
    state.commonSettings.displayMode = DisplayMode::power;
    state.powerSettings.triggerPower = TriggerSource::power;
    state.powerSettings.triggerPosition = -1.25f; // exactly five divisions
    state.powerSettings.timeScaleIndex = 3;
    state.powerSettings.measurementSlots = {18, 4, 2, 0xFF, 0xFF, 18};
    state.commonSettings.externalAttenuation = 2.0f;
    state.spectrumSettings.traceWave = {TraceWave::heatMap, TraceWave::raw, TraceWave::none};
    state.spectrumSettings.peakCounts[0] = 3;
    analytics.countUsageTick();
    analytics.countUsageTick();

    const auto r = build();
    // Pairs of record offset and count after two ticks, so a setting counted once a tick gives 2.
    // Time scale 3 is at 392 + 3 * 2. An attenuation of exactly 2.0 falls in the class up to 2 dB
    // at 498. One trace slot has 3 peaks, at 508 + 3 * 2, and the other two have none, which gives
    // 508 a count of 4.
    const std::pair<int, unsigned> expected[] = {
        {128, 2}, {294, 2}, {296, 2}, {306, 4},     {306 + 28, 2}, {336, 2}, {344, 2},
        {348, 2}, {350, 0}, {340, 2}, {384, 2},     {392 + 6, 2},  {428, 2}, {430, 0},
        {478, 2}, {498, 2}, {508, 4}, {508 + 6, 2}, {562, 2},      {290, 0}, {292, 0},
    };
    for (const auto& [offset, count] : expected)
        EXPECT_EQ(le16(&r[offset]), count) << offset;
    // The minute count has its low byte first, so two ticks give a 2 followed by three zero bytes.
    EXPECT_EQ(r[284], 2);
    EXPECT_EQ(r[285] | r[286] | r[287], 0);
    // The hour in which the test runs is not known, and the two ticks may fall on both sides of a
    // full hour, so the 24 hour bytes are added up.
    int hours = 0;
    for (int h = 592; h < 616; ++h)
        hours += r[h];
    EXPECT_EQ(hours, 2);

    // Index 18 is not counted, a position past five divisions is outside.
    usage::clear(state);
    // Offsets 392 to 426 hold indexes 0 to 17. Index 18 would land on 392 + 36 = 428, which is the
    // power view counter, so it has to be skipped.
    state.powerSettings.timeScaleIndex = 18;
    state.powerSettings.triggerPosition = 1.2501f;
    analytics.countUsageTick();
    const auto after = build();
    for (int offset = 392; offset <= 426; offset += 2)
        EXPECT_EQ(le16(&after[offset]), 0) << offset;
    EXPECT_EQ(le16(&after[350]), 1);
}

TEST_F(AnalyticsTest, TickCountsSpectrumAndDemo)
{
    state.commonSettings.displayMode = DisplayMode::spectrum;
    state.spectrumSettings.viewMode = ViewMode::waterfall;
    state.spectrumSettings.band = SpectrumBand::SubGhz;
    state.spectrumSettings.subGhzRegion = SubGhzRegion::Band433MHz;
    state.spectrumSettings.guide5 = 9;
    state.demoSettings.demoScenario = 7;
    state.cursors.cursorsOn = 1;
    analytics.countUsageTick();
    const auto r = build();
    // Counts after one tick. Guide 9 is the second plan from 8 on, so it lands at 546 + (9 - 8) *
    // 2 = 548. Scenario 7 goes to 564, the first demo signal counter. The three trace slots
    // without peaks give 508 a count of 3. Offset 300 stays 0 even though cursorsOn is set.
    const std::pair<int, unsigned> expected[] = {
        {290, 1},     {292, 1}, {294, 0}, {300, 0}, {430, 1}, {432, 1}, {436 + 12, 1}, {450, 1}, {464, 1}, {522, 1},
        {524 + 6, 1}, {542, 1}, {548, 1}, {554, 1}, {558, 1}, {564, 1}, {584, 1},      {590, 1}, {428, 0}, {508, 3},
    };
    for (const auto& [offset, count] : expected)
        EXPECT_EQ(le16(&r[offset]), count) << offset;
}

// The analytics host reads each tick counter at its record offset: a
// renamed or regrouped counter keeps its number. The rows' strides too.
TEST(UsageTickCountersTest, EachCounterKeepsTheOffsetTheHostReads)
{
    namespace tick = usage::tick;
    // The last column holds literal offsets, so a constant that moves fails in its own row, and
    // the name says which one.
    const struct {
        const char* name;
        int offset;
        int stored;
    } counters[] = {
        {"powerAndLowBandsInstrument", tick::powerAndLowBandsInstrument, 128},
        {"spectrumOnlyInstrument", tick::spectrumOnlyInstrument, 130},
        {"powerOnlyInstrument", tick::powerOnlyInstrument, 132},
        {"demoBeforeAnyInstrument", tick::demoBeforeAnyInstrument, 290},
        {"demo", tick::demo, 292},
        {"connected", tick::connected, 294},
        {"connectedPowerView", tick::connectedPowerView, 296},
        {"cursorsOn", tick::cursorsOn, 300},
        {"horizontalCursor", tick::horizontalCursor, 302},
        {"verticalCursor", tick::verticalCursor, 304},
        {"powerMeasurementFirst", tick::powerMeasurementFirst, 306},
        {"powerTrigger", tick::powerTrigger, 336},
        {"digitalTrigger", tick::digitalTrigger, 338},
        {"automaticTrigger", tick::automaticTrigger, 340},
        {"normalTrigger", tick::normalTrigger, 342},
        {"powerTriggerRising", tick::powerTriggerRising, 344},
        {"powerTriggerFalling", tick::powerTriggerFalling, 346},
        {"powerTriggerInView", tick::powerTriggerInView, 348},
        {"powerTriggerOutOfView", tick::powerTriggerOutOfView, 350},
        {"digitalTypeFirst", tick::digitalTypeFirst, 352},
        {"digitalFirstSlopeSet", tick::digitalFirstSlopeSet, 360},
        {"digitalFirstSlopeClear", tick::digitalFirstSlopeClear, 362},
        {"digitalSecondSlopeSet", tick::digitalSecondSlopeSet, 364},
        {"digitalSecondSlopeClear", tick::digitalSecondSlopeClear, 366},
        {"digitalTriggerInView", tick::digitalTriggerInView, 368},
        {"digitalTriggerOutOfView", tick::digitalTriggerOutOfView, 370},
        {"running", tick::running, 384},
        {"paused", tick::paused, 386},
        {"singleTrace", tick::singleTrace, 388},
        {"powerTimeScaleFirst", tick::powerTimeScaleFirst, 392},
        {"powerView", tick::powerView, 428},
        {"spectrumView", tick::spectrumView, 430},
        {"waterfallPlot", tick::waterfallPlot, 432},
        {"spectrumPlot", tick::spectrumPlot, 434},
        {"traceWaveFirst", tick::traceWaveFirst, 436},
        {"internalAttenuationFirst", tick::internalAttenuationFirst, 478},
        {"externalAttenuationNegative", tick::externalAttenuationNegative, 494},
        {"externalAttenuationUpTo1dB", tick::externalAttenuationUpTo1dB, 496},
        {"externalAttenuationUpTo2dB", tick::externalAttenuationUpTo2dB, 498},
        {"externalAttenuationUpTo4dB", tick::externalAttenuationUpTo4dB, 500},
        {"externalAttenuationUpTo8dB", tick::externalAttenuationUpTo8dB, 502},
        {"externalAttenuationAbove8dB", tick::externalAttenuationAbove8dB, 504},
        {"peakCountFirst", tick::peakCountFirst, 508},
        {"guide24Off", tick::guide24Off, 520},
        {"guide24On", tick::guide24On, 522},
        {"guide24First", tick::guide24First, 524},
        {"guide5Off", tick::guide5Off, 540},
        {"guide5On", tick::guide5On, 542},
        {"guide5None", tick::guide5None, 544},
        {"guide5First", tick::guide5First, 546},
        {"spectrumViewBesideGuides", tick::spectrumViewBesideGuides, 554},
        {"heatMapFirstScheme", tick::heatMapFirstScheme, 558},
        {"heatMapOtherScheme", tick::heatMapOtherScheme, 560},
        {"unitsDbm", tick::unitsDbm, 562},
        {"demoSignalFirst", tick::demoSignalFirst, 564},
        {"unitsWatts", tick::unitsWatts, 572},
        {"ssidScanOn", tick::ssidScanOn, 576},
        {"ssidScanOff", tick::ssidScanOff, 578},
        {"band24GHz", tick::band24GHz, 580},
        {"band5GHz", tick::band5GHz, 582},
        {"subGhz315Or433MHz", tick::subGhz315Or433MHz, 584},
        {"subGhzRegional", tick::subGhzRegional, 586},
        {"amplitudeZoomOn", tick::amplitudeZoomOn, 588},
        {"amplitudeZoomOff", tick::amplitudeZoomOff, 590},
    };
    for (const auto& c : counters)
        EXPECT_EQ(c.offset, c.stored) << c.name;
    EXPECT_EQ(tick::traceSlotStride, 14);
    EXPECT_EQ(tick::guide5FirstPlan, 8);
    // 436 + 2 * 14 + 6 * 2 = 476. A slot has seven waves of two bytes, and the next counter group
    // starts right behind, at 478.
    EXPECT_EQ(tick::nth(tick::traceWaveFirst + tick::traceSlotStride * 2, 6), 476) << "the last wave of slot 3";
}

TEST_F(AnalyticsTest, StoredQueueIsReadUntilTheFirstDamagedRecord)
{
    AnalyticsRecord a;
    // The length has to be filled in by hand, high byte first as 616, because it decides how many
    // bytes of the record are saved.
    a.bytes[2] = 0x02;
    a.bytes[3] = 0x68;
    a.bytes[4] = 'A';
    AnalyticsRecord b = a;
    b.bytes[4] = 'B';
    std::deque<AnalyticsRecord> queue{a, b};
    state.saveAnalyticsQueue(queue, store);
    std::vector<uint8_t> stored = store.getDataForKey("analyticsPacket");
    // Records are stored end to end at their own length, without the unused rest of the slot, so
    // the second one starts at byte 616.
    ASSERT_EQ(stored.size(), 2u * 616);
    EXPECT_EQ(stored[616 + 4], 'B');

    stored.resize(616 + 300); // the second record truncated
    store.setDataForKey("analyticsPacket", stored);
    std::deque<AnalyticsRecord> loaded;
    // A damaged tail does not make the load fail: the complete first record is kept and the call
    // still returns true.
    EXPECT_TRUE(state.loadAnalyticsQueue(loaded, store));
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].bytes[4], 'A');
    // Byte 650 lies past the stored 616 bytes and must be zero, not data from the record that
    // follows in the store.
    EXPECT_EQ(loaded[0].bytes[650], 0);

    // A length of 0 would not move the reader forward, 3 is shorter than the four bytes that end
    // with the length itself, and 701 is too long for a slot. The 800 bytes are enough for all
    // three, so the length alone has to cause the rejection.
    for (uint16_t badLength : {0, 3, 701}) {
        std::vector<uint8_t> bad(800, 0);
        bad[2] = static_cast<uint8_t>(badLength >> 8);
        bad[3] = static_cast<uint8_t>(badLength);
        store.setDataForKey("analyticsPacket", bad);
        loaded.clear();
        state.loadAnalyticsQueue(loaded, store);
        EXPECT_TRUE(loaded.empty()) << badLength;
    }
    store.setDataForKey("analyticsPacket", {});
    // With no bytes stored the load reports false, unlike the truncated queue above, which still
    // held a usable record.
    EXPECT_FALSE(state.loadAnalyticsQueue(loaded, store));
}

TEST_F(AnalyticsTest, CountersBlockKeepsItsLayout)
{
    // Every counter offset maps to its own place in the 342-byte block.
    std::vector<int> offsets{284};
    for (int offset = 128; offset <= 132; offset += 2)
        offsets.push_back(offset);
    // These counters are two bytes wide, hence the step. The range starts at 290 because 288 holds
    // the day difference, and 382 is left out because no counter belongs to it.
    for (int offset = 290; offset <= 590; offset += 2)
        if (offset != 382)
            offsets.push_back(offset);
    for (int offset : offsets)
        usage::increment(state, offset);
    // Hour counters are single bytes, so here the step is one.
    for (int h = 592; h < 616; ++h)
        usage::increment(state, h);
    // Everything was incremented once, so two offsets sharing a place in the block would both read
    // 2 here.
    for (int offset : offsets)
        EXPECT_EQ(usage::value(state, offset), 1u) << offset;
    // Offsets without a counter read as 0, whether they lie between counters like 382 or in the
    // calibration bytes like 220.
    EXPECT_EQ(usage::value(state, 382), 0u);
    EXPECT_EQ(usage::value(state, 220), 0u);
    // The minute count is the first word of the block, the hours follow 426.
    EXPECT_EQ(state.usageCounters[0], 1);
    EXPECT_EQ(state.usageCounters[148], 1);

    state.saveUsageCounters(store);
    // Clearing between save and load makes sure that the 1 read at the end comes from the store
    // and is not left over in the state.
    usage::clear(state);
    EXPECT_EQ(usage::value(state, 300), 0u);
    EXPECT_TRUE(state.loadUsageCounters(store));
    EXPECT_EQ(usage::value(state, 300), 1u);
}

} // namespace
