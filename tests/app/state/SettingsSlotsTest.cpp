/*
 * Tests how AppState saves its settings to one of four slots and loads them back, using a store in
 * memory whose blobs the tests can edit. The usual path is to save a slot from a separate writer,
 * alter its version or bytes, load it into the fixture's state and compare fields or raw bytes.
 * The stored version has to be in place before the load, since it decides how the blobs are
 * decoded. Older layouts, short blobs, values out of range and saves during a replay are covered,
 * and the float list encoding is tested without a slot.
 */
#include "SameBytes.h"

#include "records/MemorySettingsStore.h"
#include "state/AppState.h"
#include "state/SettingsBlobs.h"
#include "state/SettingsChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <variant>

namespace {

// A settings store in memory that counts its flushes.
class MemoryStore : public MemorySettingsStore {
public:
    void flush() override { ++flushes; }

    // Returns the stored vector itself, so a test can cut or overwrite a blob in place between a
    // save and a load. A key that was never written, or one that holds another type, throws here
    // instead of yielding an empty blob.
    std::vector<uint8_t>& data(const std::string& key) { return std::get<std::vector<uint8_t>>(values.at(key)); }

    int flushes = 0;
};

using kite::test::sameBytes;

template <typename T>
std::vector<uint8_t> blobOf(const T& record)
{
    const SettingsBlob b = recordBytes(record);
    return {b.begin(), b.end()};
}

// Copies the value's bytes in the machine's own order, and memcpy lets the offset be unaligned.
// The type of value sets the width, which is why integer fields are written as put<int32_t>. The
// caller must keep offset + sizeof(T) within the blob, as nothing grows it.
template <typename T>
void put(std::vector<uint8_t>& blob, size_t offset, T value)
{
    std::memcpy(blob.data() + offset, &value, sizeof(T));
}

// Compares against a newly built AppState, so a changed default in a record needs no edit here.
// The counts 11 and 97 stop before the trailing bytes that a load does not copy. The reference
// trace and the account name are included because a reset has to empty those too, not just the
// fixed records.
void expectDefaultSettings(const AppState& s)
{
    const auto fresh = std::make_unique<AppState>();
    // The two bit sets are spelled out rather than read from the new object: 0x1F is the five
    // lowest bits and 3 the two lowest, so a changed default shows up here.
    EXPECT_EQ(s.graticuleBits, 0x1F);
    EXPECT_EQ(s.alertBits, 3);
    EXPECT_TRUE(sameBytes(s.cursors, fresh->cursors));
    EXPECT_TRUE(sameBytes(s.commonSettings, fresh->commonSettings, 11));
    EXPECT_TRUE(sameBytes(s.spectrumSettings, fresh->spectrumSettings, 97));
    EXPECT_TRUE(sameBytes(s.powerSettings, fresh->powerSettings));
    EXPECT_TRUE(sameBytes(s.liveChannel.settings, fresh->liveChannel.settings, 11));
    EXPECT_TRUE(sameBytes(s.referenceChannel.settings, fresh->referenceChannel.settings, 11));
    EXPECT_TRUE(sameBytes(s.demoSettings, fresh->demoSettings));
    EXPECT_FALSE(s.referenceChannel.isValid);
    EXPECT_TRUE(s.referenceChannel.history.empty());
    EXPECT_TRUE(s.accountName.empty());
}

// The test framework builds a new fixture for each test, so the store starts empty and the state
// starts at its defaults. Slots are mostly written from another AppState, which leaves the store
// as the only way a value can reach state.
class SettingsSlotsTest : public ::testing::Test {
protected:
    // A slot as an older application generation wrote it.
    void writeSlot(int slot, int version)
    {
        // Only the version number is made old: the blobs are still written in the current layout.
        // A test of an older version must therefore replace the blob whose layout it is about, and
        // should check only that record afterwards.
        auto writer = std::make_unique<AppState>();
        writer->saveConfiguration(slot, store);
        store.values["config" + std::to_string(slot) + ".version"] = version;
    }

    MemoryStore store;
    std::unique_ptr<AppState> state = std::make_unique<AppState>();
};

TEST_F(SettingsSlotsTest, FreshStoreIsWrittenWithDefaults)
{
    // A slot without a stored version reads as -1, which is also what a slot number out of range
    // gives.
    EXPECT_EQ(state->storedAppVersion(0, store), -1);

    // What start-up does with a store older than generation 11.
    state->resetSettings();
    for (int slot = 0; slot < 4; ++slot)
        state->saveConfiguration(slot, store);
    // One flush for each save, so the four slots give four.
    EXPECT_EQ(store.flushes, 4);

    for (int slot = 0; slot < 4; ++slot) {
        const std::string p = "config" + std::to_string(slot) + ".";
        // Two separate numbers are stored: 11 is the generation of the application, and 7 is the
        // layout version that a load uses to pick its decoding.
        EXPECT_EQ(state->storedAppVersion(slot, store), 11);
        EXPECT_EQ(store.getIntegerForKey(p + "version", -1), 7);
        // The sizes are part of the stored format. A record that grows or shrinks needs a new
        // layout version, or slots already written would be decoded at the wrong offsets.
        EXPECT_EQ(store.data(p + "cursors").size(), 52u);
        EXPECT_EQ(store.data(p + "common_settings").size(), 12u);
        EXPECT_EQ(store.data(p + "spectrum_settings").size(), 100u);
        EXPECT_EQ(store.data(p + "power_setting").size(), 44u);
        EXPECT_EQ(store.data(p + "power_channel0").size(), 12u);
        EXPECT_EQ(store.data(p + "reference_channel0").size(), 12u);
        EXPECT_EQ(store.data(p + "demo").size(), 4u);
        // An empty history is stored as an empty blob and not left out, since data() would throw
        // on an absent key.
        EXPECT_TRUE(store.data(p + "referenceHistory.history").empty());
        // The fallback passed to each getter differs from the expected value, 0 against -1 here
        // and true against false below, so a key that was never written fails the test.
        EXPECT_EQ(store.getIntegerForKey(p + "referenceHistory.timeScaleIndex", 0), -1);
        EXPECT_FALSE(store.getBoolForKey(p + "referenceHistory.isValid", true));
    }

    // Moves two settings away from their defaults, so the comparison passes only if the load
    // really brings back the stored ones.
    state->graticuleBits = 0;
    state->spectrumSettings.guide5 = 1;
    ASSERT_TRUE(state->loadConfiguration(0, store));
    expectDefaultSettings(*state);
}

TEST_F(SettingsSlotsTest, DuringAReplayASaveWritesThePersonsOwnSettingsAndALoadBecomesThem)
{
    // Three attenuations tell the sources apart: 3.0 is saved in slot 1, 7.5 is the person's
    // current value, and -40.0 comes from the capture.
    state->commonSettings.externalAttenuation = 3.0f;
    state->saveConfiguration(1, store);
    state->commonSettings.externalAttenuation = 7.5f;
    state->powerSettings.timeScaleIndex = 4;
    state->spectrumSettings.band = SpectrumBand::Ghz5;
    ReplayedSettings capture;
    capture.common.externalAttenuation = -40.0f;
    capture.common.displayMode = DisplayMode::power;
    capture.power.timeScaleIndex = 9;
    capture.spectrum.band = SpectrumBand::SubGhz;
    state->captureReplayMode = true;
    ASSERT_TRUE(state->applyCaptureSettings(capture));
    ASSERT_EQ(state->commonSettings.externalAttenuation, -40.0f);

    // The capture's -40.0 is in force at this point, yet the slot must receive 7.5. The same goes
    // for the display mode, the time scale and the band, which the capture has replaced as well.
    state->saveConfiguration(0, store);
    AppState reader;
    ASSERT_TRUE(reader.loadConfiguration(0, store));
    EXPECT_EQ(reader.commonSettings.externalAttenuation, 7.5f);
    EXPECT_EQ(reader.commonSettings.displayMode, DisplayMode::spectrum);
    EXPECT_EQ(reader.powerSettings.timeScaleIndex, 4);
    EXPECT_EQ(reader.spectrumSettings.band, SpectrumBand::Ghz5);

    // A slot loaded during the replay holds the person's settings now: Live
    // keeps them rather than what was in force before the replay.
    ASSERT_TRUE(state->loadConfiguration(1, store));
    // Applying the capture again puts its values back in force, so that leaving the replay has
    // something to undo. Had the load changed only the values in force, leaving would bring back
    // 7.5 instead of the 3.0 from slot 1.
    ASSERT_TRUE(state->applyCaptureSettings(capture));
    state->leaveCaptureReplay();
    EXPECT_EQ(state->commonSettings.externalAttenuation, 3.0f);
}

TEST_F(SettingsSlotsTest, UnreadableLayoutVersionResetsTheSlot)
{
    // 8 is the first number above the current layout version 7, 1000 is far above it, and -1 lies
    // below the oldest version, 0.
    for (int version : {8, 1000, -1}) {
        writeSlot(2, version);
        // One bit set, one string and one record are changed, so a reset that covers only some
        // kinds of settings is caught on each pass.
        state->graticuleBits = 5;
        state->accountName = "kept?";
        state->spectrumSettings.viewMode = ViewMode::traces;
        // An unreadable version is not a failed load: the call returns true, the state holds the
        // defaults, and the slot has been rewritten with version 7.
        ASSERT_TRUE(state->loadConfiguration(2, store)) << version;
        expectDefaultSettings(*state);
        EXPECT_EQ(store.getIntegerForKey("config2.version", -1), 7) << version;
    }
    // A slot never written at all is reset and written too.
    ASSERT_TRUE(state->loadConfiguration(3, store));
    EXPECT_EQ(state->storedAppVersion(3, store), 11);
}

TEST_F(SettingsSlotsTest, SlotsOutsideTheFourDoNothing)
{
    // Slot 0 is filled first so that the store has content to damage. Comparing the whole map
    // afterwards catches a changed value as well as a new key such as one for slot 4 or -1.
    state->saveConfiguration(0, store);
    const auto before = store.values;
    state->graticuleBits = 9;
    for (int slot : {4, -1}) {
        // Here the load does return false, unlike for a slot inside the range whose version cannot
        // be read, and it must leave the state alone: graticuleBits stays 9.
        EXPECT_FALSE(state->loadConfiguration(slot, store));
        EXPECT_EQ(state->storedAppVersion(slot, store), -1);
        state->saveConfiguration(slot, store);
    }
    EXPECT_EQ(state->graticuleBits, 9);
    EXPECT_EQ(store.values, before);
}

TEST_F(SettingsSlotsTest, SaveThenLoadKeepsEveryField)
{
    auto writer = std::make_unique<AppState>();
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(7);
    // Fills the whole object, reserved and padding bytes included, so that a field left out of the
    // save or the load shows up as a difference. It is meant only for plain records without
    // pointers or containers, whose insides it would overwrite.
    const auto scramble = [&](auto& record) {
        auto* bytes = reinterpret_cast<uint8_t*>(&record);
        for (size_t i = 0; i < sizeof(record); ++i)
            bytes[i] = static_cast<uint8_t>(random());
    };
    scramble(writer->cursors);
    scramble(writer->commonSettings);
    scramble(writer->spectrumSettings);
    scramble(writer->powerSettings);
    scramble(writer->liveChannel.settings);
    scramble(writer->referenceChannel.settings);
    // Random bytes are mostly out of range for the checked fields, which the
    // load would replace: start those from their defaults, then give a few
    // in-range values that are not the defaults.
    {
        // The checks run outside a load here, so they are given a number that none of the four
        // slots has.
        const int slot = 9;
        checkStoredSettings(slot, writer->cursors);
        checkStoredSettings(slot, writer->commonSettings);
        checkStoredSettings(slot, writer->spectrumSettings);
        checkStoredSettings(slot, writer->powerSettings);
        // The live and reference channels share one record type but not their defaults: visible is
        // 1 for live and 0 for reference. The caller therefore has to pass the defaults that
        // belong to the channel.
        checkStoredSettings(slot, writer->liveChannel.settings, "live", PowerChannelSettings::liveDefaults());
        checkStoredSettings(slot, writer->referenceChannel.settings, "reference",
                            PowerChannelSettings::referenceDefaults());
    }
    // These are set after the checks above, which might otherwise replace them. They must lie in
    // range or the load would change them: timeScaleIndex 17, for example, is accepted while 18 is
    // rejected.
    writer->cursors.unitType = 2;
    writer->commonSettings.displayMode = DisplayMode::power;
    writer->commonSettings.externalAttenuation = -12.5f;
    writer->spectrumSettings.band = SpectrumBand::Ghz6;
    writer->spectrumSettings.guide6 = 12;
    writer->powerSettings.timeScaleIndex = 17;
    writer->powerSettings.measurementSlots[1] = 22;
    writer->referenceChannel.settings.offset = 3.25f;
    // Values that the load would normalise.
    writer->spectrumSettings.ssidRefreshSeconds = 45.0f;
    writer->spectrumSettings.heatMapColorScheme = 0;
    writer->spectrumSettings.waterfallColorScheme = 0;
    writer->demoSettings = {3, 4, 1, 0};
    writer->graticuleBits = 0x15;
    writer->alertBits = 1;
    // The name ends in characters outside ASCII, to show that they come back unchanged.
    writer->accountName = "Morvane \u65E5\u672C";
    writer->accountAddress = "1 Quay Street";
    PowerChannel& ref = writer->referenceChannel;
    // The lists differ in length and the first is empty, so both the number of lists and the
    // length of each must survive. Flattening them or dropping the empty one would give another
    // result.
    ref.history = {{}, {-1.5f, -2.5f}, {3.0f}};
    ref.processedHistory = {{0.0f, 1.0f, 2.0f, 3.0f}};
    ref.alpha = {0.5f};
    ref.rollingHistory = {-40.0f, -41.0f};
    ref.processedRollingHistory = {};
    ref.maxRollPointsNeeded = 240;
    ref.timeScaleIndex = 4;
    ref.amplitudeScaleIndex = 2;
    ref.isValid = true;
    writer->saveConfiguration(1, store);

    ASSERT_TRUE(state->loadConfiguration(1, store));
    EXPECT_EQ(state->graticuleBits, 0x15);
    EXPECT_EQ(state->alertBits, 1);
    EXPECT_TRUE(sameBytes(state->cursors, writer->cursors));
    // The writer's bytes past 11 here, and past 97 in the spectrum record, are random and are not
    // restored by the load, so comparing the whole record would fail without any setting being
    // lost.
    EXPECT_TRUE(sameBytes(state->commonSettings, writer->commonSettings, 11));
    EXPECT_TRUE(sameBytes(state->spectrumSettings, writer->spectrumSettings, 97));
    EXPECT_TRUE(sameBytes(state->powerSettings, writer->powerSettings));
    EXPECT_TRUE(sameBytes(state->liveChannel.settings, writer->liveChannel.settings, 11));
    EXPECT_TRUE(sameBytes(state->referenceChannel.settings, writer->referenceChannel.settings, 11));
    EXPECT_TRUE(sameBytes(state->demoSettings, writer->demoSettings));
    EXPECT_EQ(state->accountName, writer->accountName);
    EXPECT_EQ(state->accountAddress, writer->accountAddress);
    EXPECT_EQ(state->referenceChannel.history, ref.history);
    EXPECT_EQ(state->referenceChannel.processedHistory, ref.processedHistory);
    EXPECT_EQ(state->referenceChannel.alpha, ref.alpha);
    EXPECT_EQ(state->referenceChannel.rollingHistory, ref.rollingHistory);
    EXPECT_TRUE(state->referenceChannel.processedRollingHistory.empty());
    EXPECT_EQ(state->referenceChannel.maxRollPointsNeeded, 240);
    EXPECT_EQ(state->referenceChannel.timeScaleIndex, 4);
    EXPECT_EQ(state->referenceChannel.amplitudeScaleIndex, 2);
    EXPECT_TRUE(state->referenceChannel.isValid);

    // The first inner list was empty: the blob starts with a count of 0.
    const std::vector<uint8_t>& history = store.data("config1.referenceHistory.history");
    // Each list is stored as a four-byte count followed by four bytes per float: the empty list
    // takes 4 bytes, the list of two takes 4 + 8 = 12, and the list of one takes 4 + 4 = 8, which
    // makes 24.
    ASSERT_EQ(history.size(), 4u + 12u + 8u);
    EXPECT_EQ(history[0] | history[1] | history[2] | history[3], 0);
}

TEST_F(SettingsSlotsTest, LoadNormalisesRefreshColoursAndDemo)
{
    struct Case {
        float stored;
        float loaded;
    };
    // An interval between 0 and 20 is raised to 20, so 5.0 and 19.9 both load as 20.0. Exactly 0
    // is a value of its own and stays, as do 20.0 and 60.0, which are not below the minimum.
    for (const Case c :
         {Case{5.0f, 20.0f}, Case{0.0f, 0.0f}, Case{19.9f, 20.0f}, Case{20.0f, 20.0f}, Case{60.0f, 60.0f}}) {
        auto writer = std::make_unique<AppState>();
        writer->spectrumSettings.ssidRefreshSeconds = c.stored;
        writer->spectrumSettings.heatMapColorScheme = 2;
        writer->spectrumSettings.waterfallColorScheme = 3;
        writer->demoSettings = {2, 3, 0, 1};
        writer->saveConfiguration(0, store);
        ASSERT_TRUE(state->loadConfiguration(0, store));
        EXPECT_EQ(state->spectrumSettings.ssidRefreshSeconds, c.loaded) << c.stored;
        EXPECT_EQ(state->spectrumSettings.heatMapColorScheme, 0);
        EXPECT_EQ(state->spectrumSettings.waterfallColorScheme, 0);
        // The first two bytes come back as stored, but the last two load as 1 and 0 although 0 and
        // 1 were saved.
        EXPECT_TRUE(sameBytes(state->demoSettings, DemoSettings{2, 3, 1, 0}));
    }
    // Saving the slot again replaces the blobs left by the last case, so only the refresh interval
    // patched in below is bad.
    writeSlot(0, 7);
    // Byte 88 is where the refresh interval lies. Comparisons with a NaN are false, so a test for
    // values below 20 would let it through; it needs a check of its own, which gives 30.0 and not
    // the minimum.
    put(store.data("config0.spectrum_settings"), 88, std::numeric_limits<float>::quiet_NaN());
    ASSERT_TRUE(state->loadConfiguration(0, store));
    EXPECT_EQ(state->spectrumSettings.ssidRefreshSeconds, 30.0f) << "a NaN is no interval: the default";
}

TEST_F(SettingsSlotsTest, ShortBlobsLeaveTheirRecords)
{
    writeSlot(0, 7);
    for (const char* key :
         {"cursors", "common_settings", "spectrum_settings", "power_setting", "power_channel0", "demo"})
        store.data(std::string("config0.") + key).resize(2);
    // The expected outcome is the value held before the load, neither a default nor the stored
    // bytes. For demoModel, which is the first byte of its record, copying the two bytes that
    // remain would overwrite the 2 set here.
    state->cursors.cursorsOn = 1;
    state->commonSettings.units = PowerUnits::watts;
    state->spectrumSettings.guide24 = 5;
    state->powerSettings.digitalType = 3;
    state->liveChannel.settings.offset = 4.0f;
    state->demoSettings.demoModel = 2;
    ASSERT_TRUE(state->loadConfiguration(0, store));
    EXPECT_EQ(state->cursors.cursorsOn, 1);
    EXPECT_EQ(state->commonSettings.units, PowerUnits::watts);
    EXPECT_EQ(state->spectrumSettings.guide24, 5);
    EXPECT_EQ(state->powerSettings.digitalType, 3);
    EXPECT_EQ(state->liveChannel.settings.offset, 4.0f);
    EXPECT_EQ(state->demoSettings.demoModel, 2);
}

TEST_F(SettingsSlotsTest, Version5CursorsKeepTheirFirstBytesAndThirdPair)
{
    writeSlot(0, 5);
    // The old record is 12 single bytes and eight floats, 12 + 8 * 4 = 44 bytes. The current one
    // is 52 bytes, with room for ten floats, or five pairs.
    std::vector<uint8_t> old(44);
    // Each value has to be one that the range checks accept, because a rejected field would come
    // back as its default and fail the byte comparison below.
    const uint8_t firstBytes[12] = {1, 1, 0, 1, 2, 1, 2, 2, 10, 20, 30, 1};
    std::memcpy(old.data(), firstBytes, sizeof firstBytes);
    for (size_t i = 0; i < 8; ++i)
        put(old, 12 + 4 * i, 0.5f);
    store.data("config0.cursors") = old;
    // The load must leave this pair alone, so it gets values that differ both from the stored 0.5
    // and from the 0.25 and 0.75 expected in the other pairs.
    state->cursors.positions[4] = 0.1f; // pair 3
    state->cursors.positions[5] = 0.9f;
    ASSERT_TRUE(state->loadConfiguration(0, store));
    for (size_t i = 0; i < 12; ++i)
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(&state->cursors)[i], firstBytes[i]);
    // The pairs are counted from 0 here, so the one left out is index 2, at positions[4] and
    // positions[5]. The stored 0.5 values do not come through as they are: the four listed pairs
    // read 0.25 and 0.75.
    for (size_t pair : {0, 1, 3, 4}) {
        EXPECT_EQ(state->cursors.positions[2 * pair], 0.25f);
        EXPECT_EQ(state->cursors.positions[2 * pair + 1], 0.75f);
    }
    EXPECT_EQ(state->cursors.positions[4], 0.1f);
    EXPECT_EQ(state->cursors.positions[5], 0.9f);
}

TEST_F(SettingsSlotsTest, Version3CommonSettingsMoveToTheirNewPlaces)
{
    writeSlot(0, 3);
    // The old record takes 16 bytes where the current one takes 12, so copying it straight across
    // would put the later fields in the wrong places.
    std::vector<uint8_t> old(16, 0);
    put(old, 0, 6.5f);
    old[4] = 2;    // internal attenuation
    // The two reserved bytes differ from each other, so the test also notices if they are swapped
    // or read from one place.
    old[8] = 0xA1; // reserved
    old[9] = 0xA2; // reserved
    old[10] = 1;   // trace style
    // 0 is the power display, while a new state starts with spectrum, so the check below cannot
    // pass unless this byte is really read.
    old[11] = 0;   // display mode
    old[12] = 1;   // units
    store.data("config0.common_settings") = old;
    // The old layout has no byte for the axis legends, so the load must keep the value the state
    // holds, here 0.
    state->commonSettings.axisLegends = 0;
    ASSERT_TRUE(state->loadConfiguration(0, store));
    const CommonSettings& c = state->commonSettings;
    EXPECT_EQ(c.externalAttenuation, 6.5f);
    EXPECT_EQ(c.internalAttenuationIndex, 2);
    EXPECT_EQ(c.reserved[0], 0xA1);
    EXPECT_EQ(c.reserved[1], 0xA2);
    EXPECT_EQ(c.traceStyle, TraceStyle::dots);
    EXPECT_EQ(c.displayMode, DisplayMode::power);
    EXPECT_EQ(c.units, PowerUnits::watts);
    EXPECT_EQ(c.axisLegends, 0);
}

// Sets the fields every old spectrum layout has, at their version's offsets.
struct OldSpectrumLayout {
    int version;
    size_t size;
    // Byte offsets from the start of the blob. A guide5 of 0 marks the layout without that field,
    // so it must not be used as an offset. thresholds is the high threshold with the low one four
    // bytes later, and sorts is the first of four sort bytes.
    size_t colours, thresholds, traceColors, peakTrace, peakCounts, guide24, guide5, expanded, refresh, sorts;
};

TEST_F(SettingsSlotsTest, OlderSpectrumLayoutsMigrate)
{
    // The table shows how the layout grew. Version 1 put guide5 at byte 72, which moved the later
    // fields by 4 and the size from 84 to 88. Version 2 put ssidScanOff at byte 9, which moved the
    // colours from 24 to 28 and what follows by the same 4. Versions 2 and 3 share their offsets
    // and differ in whether byte 81 counts. Version 5 has one more byte at the end, at 92.
    const OldSpectrumLayout layouts[] = {
        {0, 84, 24, 36, 44, 59, 60, 68, 0, 72, 76, 80},  {1, 88, 24, 36, 44, 59, 60, 68, 72, 76, 80, 84},
        {2, 92, 28, 40, 48, 63, 64, 72, 76, 80, 84, 88}, {3, 92, 28, 40, 48, 63, 64, 72, 76, 80, 84, 88},
        {5, 93, 28, 40, 48, 63, 64, 72, 76, 80, 84, 88},
    };
    for (const OldSpectrumLayout& l : layouts) {
        SCOPED_TRACE(l.version);
        writeSlot(0, l.version);
        std::vector<uint8_t> old(l.size, 0);
        old[0] = 1;              // viewMode
        put<int32_t>(old, 4, 1); // band
        old[8] = 0;              // ssidScanOn
        // The trace waves start one byte later from version 2 on, because ssidScanOff then takes
        // byte 9.
        const size_t waves = l.version <= 1 ? 9 : 10;
        old[waves] = 4;
        old[waves + 1] = 5;
        if (l.version >= 2)
            old[9] = 1; // ssidScanOff
        put<int32_t>(old, l.colours, 2);
        // High and low are written in the right order and within the limits, since the load would
        // otherwise reset the pair and hide whether the offsets were right.
        put(old, l.thresholds, -30.0f);
        put(old, l.thresholds + 4, -95.0f);
        old[l.traceColors] = 77;
        old[l.peakTrace] = 3;
        old[l.peakCounts + 6] = 2;
        put<int32_t>(old, l.guide24, 4);
        if (l.version >= 1)
            put<int32_t>(old, l.guide5, 9);
        old[l.expanded] = 1;
        // Written for version 2 as well, although that version gives the byte no meaning: its load
        // must ignore the 1 and leave amplitudeZoom at 0, while version 3 takes it.
        if (l.version >= 2)
            old[81] = 1; // amplitudeZoom
        // 25 seconds is above the minimum of 20, so the load does not adjust it and the offset can
        // be checked by value.
        put(old, l.refresh, 25.0f);
        old[l.sorts] = 7;
        old[l.sorts + 3] = 0;
        if (l.version >= 4)
            old[92] = 0; // ssidInfoShown
        store.data("config0.spectrum_settings") = old;

        // What the old layouts lack keeps its current value.
        state->spectrumSettings = SpectrumSettings{};
        // Refers to the record inside state, so after each load below s shows the new values
        // without being fetched again.
        SpectrumSettings& s = state->spectrumSettings;
        s.subGhzRegion = SubGhzRegion::Korea;
        s.traceWave[2] = TraceWave::average;
        s.holdTimeSeconds = 2.5f;
        s.decayAmount = 8.0f;
        s.averageTimeSeconds = 3.5f;
        s.guide6 = 11;
        // Not a kept value like the ones above: the layouts without this field must turn the 0
        // into 1, and version 5 reads its own 0 from byte 92.
        s.ssidInfoShown = 0;
        ASSERT_TRUE(state->loadConfiguration(0, store));

        EXPECT_EQ(s.viewMode, ViewMode::waterfall);
        EXPECT_EQ(s.band, SpectrumBand::Ghz5);
        EXPECT_EQ(s.ssidScanOn, 0);
        EXPECT_EQ(s.ssidScanOff, l.version >= 2 ? 1 : 0);
        EXPECT_EQ(s.traceWave[0], TraceWave::maxHold);
        EXPECT_EQ(s.traceWave[1], TraceWave::minHold);
        EXPECT_EQ(s.heatMapColorScheme, 0); // normalised
        EXPECT_EQ(s.waterfallHighDbm, -30.0f);
        EXPECT_EQ(s.waterfallLowDbm, -95.0f);
        EXPECT_EQ(s.traceColors[0][0], 77);
        EXPECT_EQ(s.peakTrace, TraceWave::average);
        EXPECT_EQ(s.peakCounts[6], 2);
        EXPECT_EQ(s.guide24, 4);
        // Version 0 stores no guide5, so the 0 is what the reset record held before the load.
        EXPECT_EQ(s.guide5, l.version >= 1 ? 9 : 0);
        EXPECT_EQ(s.channelGuideExpanded, 1);
        EXPECT_EQ(s.amplitudeZoom, l.version >= 3 ? 1 : 0);
        EXPECT_EQ(s.ssidRefreshSeconds, 25.0f);
        EXPECT_EQ(static_cast<int>(s.ssidSortCriteria), 7);
        EXPECT_EQ(static_cast<int>(s.utilizationSortOrder), 0);
        EXPECT_EQ(s.ssidInfoShown, l.version >= 4 ? 0 : 1); // older layouts start from the default
        EXPECT_EQ(s.subGhzRegion, SubGhzRegion::Korea);
        EXPECT_EQ(s.traceWave[2], TraceWave::average);
        EXPECT_EQ(s.holdTimeSeconds, 2.5f);
        EXPECT_EQ(s.decayAmount, 8.0f);
        EXPECT_EQ(s.averageTimeSeconds, 3.5f);
        EXPECT_EQ(s.guide6, 11);

        // One byte short of its layout: the record stays as it was.
        store.data("config0.spectrum_settings").resize(l.size - 1);
        // The shortened blob still holds the whole of guide24, with the value 4. A load that
        // copied as many fields as fit would therefore turn this 12 into 4.
        s.guide24 = 12;
        ASSERT_TRUE(state->loadConfiguration(0, store));
        EXPECT_EQ(s.guide24, 12);
    }
}

TEST_F(SettingsSlotsTest, OldDemoBlobKeepsTheModelAndScenario)
{
    writeSlot(0, 4);
    // Only the first two of the three old bytes are used. The stored 0 in third place does not
    // reach the record, which ends up with 1 there and 0 in the added fourth byte.
    store.data("config0.demo") = {3, 2, 0};
    state->demoSettings.demoActive = 1;
    ASSERT_TRUE(state->loadConfiguration(0, store));
    EXPECT_TRUE(sameBytes(state->demoSettings, DemoSettings{3, 2, 1, 0}));
}

TEST(SettingsBlobsTest, FloatListEncodings)
{
    // No lists at all give an empty blob, while one empty list gives a count of 0. The round trip
    // below shows that the two are told apart.
    EXPECT_TRUE(encodeFloatLists({}).empty());
    EXPECT_TRUE(decodeFloatLists({}).empty());
    EXPECT_EQ(decodeFloatLists(encodeFloatLists({{}})), (std::vector<std::vector<float>>{{}}));

    // A corrupt blob is read up to the first list that does not fit.
    std::vector<uint8_t> blob = encodeFloatLists({{1.0f}, {2.0f, 3.0f}});
    // The whole blob is 4 + 4 bytes for the first list and 4 + 8 for the second, 20 in all. With
    // 19 left, the second count asks for 8 bytes and finds 7, so that list is dropped whole while
    // the first is kept.
    blob.resize(blob.size() - 1);
    EXPECT_EQ(decodeFloatLists(blob), (std::vector<std::vector<float>>{{1.0f}}));
    // The count reads as 4294967295 floats with only four bytes behind it. The decoder must
    // compare it with what is left, without overflowing, rather than try to build a list of nearly
    // 16 GiB.
    const std::vector<uint8_t> huge = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    EXPECT_TRUE(decodeFloatLists(huge).empty());
    // Two bytes cannot even hold a count, so nothing is decoded.
    EXPECT_TRUE(decodeFloatLists(std::vector<uint8_t>{0, 0}).empty());

    const std::vector<uint8_t> raw = encodeFloats({1.0f, -2.0f});
    ASSERT_EQ(raw.size(), 8u);
    // 1.0f has the bit pattern 0x3F800000, and its highest byte comes last.
    EXPECT_EQ(raw[3], 0x3F); // little-endian 1.0f
    std::vector<uint8_t> ragged = raw;
    // A ninth byte is no whole float. The decoder returns the two complete values and ignores the
    // rest.
    ragged.push_back(0x12);
    EXPECT_EQ(decodeFloats(ragged), (std::vector<float>{1.0f, -2.0f}));
}

} // namespace

namespace {

// One field of a stored blob written out of range.
struct BadField {
    const char* key;    // the slot key of the record
    // The channel records are named by their role and not by their type, because both have the
    // type PowerChannelSettings and the warning must tell them apart.
    const char* record; // its name in the warning
    const char* field;
    // Counted in the current record layout, which is also the layout of the blob that the test
    // saves, so offsetof can be used as it stands.
    size_t offset;
    std::vector<uint8_t> bytes; // what is stored there
};

std::vector<uint8_t> floatBytes(float value)
{
    std::vector<uint8_t> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

std::vector<uint8_t> intBytes(int32_t value)
{
    std::vector<uint8_t> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

const float notANumber = std::numeric_limits<float>::quiet_NaN();
const float infinity = std::numeric_limits<float>::infinity();

// The loaded record a slot key fills.
SettingsBlob loadedRecord(const AppState& s, const std::string& key)
{
    if (key == "cursors")
        return recordBytes(s.cursors);
    if (key == "common_settings")
        return recordBytes(s.commonSettings);
    if (key == "spectrum_settings")
        return recordBytes(s.spectrumSettings);
    if (key == "power_setting")
        return recordBytes(s.powerSettings);
    if (key == "power_channel0")
        return recordBytes(s.liveChannel.settings);
    if (key == "reference_channel0")
        return recordBytes(s.referenceChannel.settings);
    // Any key not named above ends up here, so a new record needs its own branch or its cases
    // would be compared with the demo settings.
    return recordBytes(s.demoSettings);
}

} // namespace

// Each record with each kind of bad field (an enumeration past its values,
// an index past its table, a float that is NaN, infinite or beyond what the
// menus set), loaded through a slot: the field takes its default with one
// warning naming slot, record and field, and every other byte is kept.
TEST_F(SettingsSlotsTest, FieldsOutOfRangeTakeTheirDefaultsAndTheRestIsKept)
{
    // The field text must match the warning letter for letter, index included. For an array
    // element the offset adds index times element size, as with positions[3] at 3 * 4 = 12 bytes.
    // Where a limit is known the value sits just past it: 18 follows the last valid time scale 17,
    // and powerMeasurementCount is the first index outside the measurement table.
    const BadField cases[] = {
        {"cursors", "CursorSettings", "tracking", offsetof(CursorSettings, tracking), {7}},
        {"cursors", "CursorSettings", "unitOption2", offsetof(CursorSettings, unitOption2), {3}},
        {"cursors", "CursorSettings", "positions[3]", offsetof(CursorSettings, positions) + 12, floatBytes(notANumber)},
        {"cursors", "CursorSettings", "positions[0]", offsetof(CursorSettings, positions), floatBytes(1.5f)},
        {"common_settings", "CommonSettings", "displayMode", offsetof(CommonSettings, displayMode), {2}},
        {"common_settings",
         "CommonSettings",
         "internalAttenuationIndex",
         offsetof(CommonSettings, internalAttenuationIndex),
         {8}},
        {"common_settings", "CommonSettings", "externalAttenuation", offsetof(CommonSettings, externalAttenuation),
         floatBytes(notANumber)},
        {"common_settings", "CommonSettings", "externalAttenuation", offsetof(CommonSettings, externalAttenuation),
         floatBytes(-infinity)},
        {"common_settings", "CommonSettings", "externalAttenuation", offsetof(CommonSettings, externalAttenuation),
         floatBytes(100.0f)},
        {"spectrum_settings", "SpectrumSettings", "band", offsetof(SpectrumSettings, band), intBytes(4)},
        {"spectrum_settings", "SpectrumSettings", "band", offsetof(SpectrumSettings, band), intBytes(-1)},
        {"spectrum_settings", "SpectrumSettings", "subGhzRegion", offsetof(SpectrumSettings, subGhzRegion), {8}},
        {"spectrum_settings", "SpectrumSettings", "guide5", offsetof(SpectrumSettings, guide5), intBytes(14)},
        {"spectrum_settings", "SpectrumSettings", "peakCounts[6]", offsetof(SpectrumSettings, peakCounts) + 6, {6}},
        {"spectrum_settings",
         "SpectrumSettings",
         "ssidSortCriteria",
         offsetof(SpectrumSettings, ssidSortCriteria),
         {12}},
        {"spectrum_settings", "SpectrumSettings", "holdTimeSeconds", offsetof(SpectrumSettings, holdTimeSeconds),
         floatBytes(-0.5f)},
        {"spectrum_settings", "SpectrumSettings", "decayAmount", offsetof(SpectrumSettings, decayAmount),
         floatBytes(notANumber)},
        {"spectrum_settings", "SpectrumSettings", "ssidRefreshSeconds", offsetof(SpectrumSettings, ssidRefreshSeconds),
         floatBytes(500.0f)},
        {"spectrum_settings", "SpectrumSettings", "waterfallLowDbm", offsetof(SpectrumSettings, waterfallLowDbm),
         floatBytes(infinity)},
        // Finite, but past what a drag reaches: the span between the two
        // would overflow and blank the waterfall.
        {"spectrum_settings", "SpectrumSettings", "waterfallHighDbm", offsetof(SpectrumSettings, waterfallHighDbm),
         floatBytes(3e38f)},
        {"spectrum_settings", "SpectrumSettings", "waterfallLowDbm", offsetof(SpectrumSettings, waterfallLowDbm),
         floatBytes(-3e38f)},
        {"spectrum_settings", "SpectrumSettings", "waterfallLowDbm", offsetof(SpectrumSettings, waterfallLowDbm),
         floatBytes(-waterfallThresholdLimitDbm - 1.0f)},
        // Finite, but above the stored high threshold.
        {"spectrum_settings", "SpectrumSettings", "waterfallLowDbm", offsetof(SpectrumSettings, waterfallLowDbm),
         floatBytes(-30.0f)},
        {"power_setting", "PowerSettings", "timeScaleIndex", offsetof(PowerSettings, timeScaleIndex), intBytes(18)},
        {"power_setting", "PowerSettings", "amplitudeScaleIndex", offsetof(PowerSettings, amplitudeScaleIndex),
         intBytes(-1)},
        {"power_setting",
         "PowerSettings",
         "measurementSlots[2]",
         offsetof(PowerSettings, measurementSlots) + 2,
         {static_cast<uint8_t>(AppState::powerMeasurementCount)}},
        {"power_setting", "PowerSettings", "digitalSource2", offsetof(PowerSettings, digitalSource2), {4}},
        {"power_setting", "PowerSettings", "persistenceSeconds", offsetof(PowerSettings, persistenceSeconds),
         floatBytes(0.0f)},
        {"power_setting", "PowerSettings", "analogLevel", offsetof(PowerSettings, analogLevel), floatBytes(notANumber)},
        {"power_channel0", "live channel", "visible", offsetof(PowerChannelSettings, visible), {2}},
        {"reference_channel0", "reference channel", "offset", offsetof(PowerChannelSettings, offset),
         floatBytes(infinity)},
        {"demo", "DemoSettings", "demoModel", offsetof(DemoSettings, demoModel), {7}},
        {"demo", "DemoSettings", "demoScenario", offsetof(DemoSettings, demoScenario), {12}},
    };
    for (const BadField& c : cases) {
        SCOPED_TRACE(std::string(c.record) + "." + c.field);
        // Values in range but not the defaults, which the load must keep.
        auto writer = std::make_unique<AppState>();
        writer->cursors.cursorsOn = 1;
        writer->commonSettings.units = PowerUnits::watts;
        writer->spectrumSettings.viewMode = ViewMode::traces;
        writer->powerSettings.measurementSlots[0] = 4;
        writer->liveChannel.settings.offset = -2.0f;
        writer->referenceChannel.settings.visible = 1;
        writer->demoSettings.demoScenario = 10;
        writer->saveConfiguration(1, store);
        const std::string key = std::string("config1.") + c.key;
        // Patched in the store after the save, so the bad bytes do not depend on what a save lets
        // through, and the rest of the record stays as the writer left it.
        std::vector<uint8_t>& blob = store.data(key);
        std::copy(c.bytes.begin(), c.bytes.end(), blob.begin() + static_cast<std::ptrdiff_t>(c.offset));
        // The expected record is the damaged blob with only the bad bytes replaced by those of a
        // new state. For guide5 that is the four bytes of the stored 14, so the 1 that the writer
        // put in viewMode must still be there.
        std::vector<uint8_t> expected = store.data(key);
        const auto fresh = std::make_unique<AppState>();
        const SettingsBlob defaults = loadedRecord(*fresh, c.key);
        std::copy_n(defaults.begin() + static_cast<std::ptrdiff_t>(c.offset), c.bytes.size(),
                    expected.begin() + static_cast<std::ptrdiff_t>(c.offset));

        // Only the load runs while stderr is captured, so the warnings counted below cannot come
        // from the save.
        testing::internal::CaptureStderr();
        ASSERT_TRUE(state->loadConfiguration(1, store));
        const std::string warnings = testing::internal::GetCapturedStderr();

        const SettingsBlob loaded = loadedRecord(*state, c.key);
        // The bytes a load copies: common and channel records leave their
        // last reserved byte, spectrum its last three.
        const size_t copied =
            std::string(c.key) == "spectrum_settings" ? 97
            : std::string(c.key) == "common_settings" || std::string(c.key).find("channel") != std::string::npos
                ? 11
                : loaded.size();
        // Only the bytes that the load copies are compared. A neighbouring field that was wrongly
        // reset fails here even if its warning looked right.
        EXPECT_TRUE(std::equal(loaded.begin(), loaded.begin() + static_cast<std::ptrdiff_t>(copied), expected.begin()));
        // The space at the end makes the match cover the whole field name and not just the start
        // of a longer one.
        const std::string named = std::string("slot 1: ") + c.record + "." + c.field + " ";
        EXPECT_NE(warnings.find(named), std::string::npos) << warnings;
        // One line end means one warning. This also shows that the values set in the other
        // records, which are in range, load without complaint.
        EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << warnings;
    }
}

// The waterfall thresholds are checked as a pair: a low above the high
// (both moved from their defaults) makes both take their defaults, while
// equal thresholds, which the drag can store, are kept.
TEST_F(SettingsSlotsTest, WaterfallThresholdsOutOfOrderTakeTheirDefaults)
{
    // The expected thresholds come from a default record, so the rows stay right if the defaults
    // change.
    const SpectrumSettings defaults;
    const struct {
        float low;
        float high;
        float loadedLow;
        float loadedHigh;
    } cases[] = {
        {-40.0f, -60.0f, defaults.waterfallLowDbm, defaults.waterfallHighDbm},
        {-50.0f, -50.0f, -50.0f, -50.0f},
        {-90.0f, -20.0f, -90.0f, -20.0f},
        {-waterfallThresholdLimitDbm, waterfallThresholdLimitDbm, -waterfallThresholdLimitDbm,
         waterfallThresholdLimitDbm},
        // In order but each past the drag's limit: a span of 6e38 overflows.
        {-3e38f, 3e38f, defaults.waterfallLowDbm, defaults.waterfallHighDbm},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.low) + " to " + std::to_string(c.high));
        auto writer = std::make_unique<AppState>();
        writer->spectrumSettings.waterfallLowDbm = c.low;
        writer->spectrumSettings.waterfallHighDbm = c.high;
        // The save writes the pair as it is, even out of order. It is the load that checks it.
        writer->saveConfiguration(1, store);
        testing::internal::CaptureStderr();
        ASSERT_TRUE(state->loadConfiguration(1, store));
        const std::string warnings = testing::internal::GetCapturedStderr();
        EXPECT_EQ(state->spectrumSettings.waterfallLowDbm, c.loadedLow);
        EXPECT_EQ(state->spectrumSettings.waterfallHighDbm, c.loadedHigh);
        // A warning that names the low threshold is expected exactly when the load changed it.
        // This works only while the low value of each rejected row differs from the default, as
        // otherwise a reset would leave no trace in the comparison.
        EXPECT_EQ(warnings.find("waterfallLowDbm") != std::string::npos, c.loadedLow != c.low) << warnings;
    }
}

// Records and bit sets wholly filled with 0xFF (a stored blob of garbage)
// load as their defaults in every checked field; colours keep what they hold,
// and "no measurement" (0xFF) is a value of its own.
TEST_F(SettingsSlotsTest, RecordsFilledWithOnesLoadTheirDefaultsWhereTheyMatter)
{
    writeSlot(2, 7);
    for (const char* key : {"cursors", "common_settings", "spectrum_settings", "power_setting", "power_channel0",
                            "reference_channel0", "demo"}) {
        std::vector<uint8_t>& blob = store.data(std::string("config2.") + key);
        // With each bit set, a byte reads as 255, a 32-bit integer as -1 and a float as NaN, so
        // one pattern makes the checked fields of all three kinds bad.
        std::fill(blob.begin(), blob.end(), 0xFF);
    }
    store.values["config2.graticule"] = -1;
    // 4 is the first bit above the two that alerts may have. The set must come back as the full
    // default of 3; masking off the unknown bit would give 0 instead.
    store.values["config2.alerts"] = 4;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(state->loadConfiguration(2, store));
    const std::string warnings = testing::internal::GetCapturedStderr();

    const auto fresh = std::make_unique<AppState>();
    EXPECT_EQ(state->graticuleBits, AppState::allGraticuleBits);
    EXPECT_EQ(state->alertBits, AppState::allAlertBits);
    EXPECT_EQ(state->commonSettings.displayMode, fresh->commonSettings.displayMode);
    EXPECT_EQ(state->commonSettings.externalAttenuation, fresh->commonSettings.externalAttenuation);
    EXPECT_EQ(state->spectrumSettings.band, fresh->spectrumSettings.band);
    EXPECT_EQ(state->spectrumSettings.ssidRefreshSeconds, fresh->spectrumSettings.ssidRefreshSeconds);
    EXPECT_EQ(state->powerSettings.timeScaleIndex, fresh->powerSettings.timeScaleIndex);
    EXPECT_EQ(state->powerSettings.analogLevel, fresh->powerSettings.analogLevel);
    EXPECT_EQ(state->cursors.positions, fresh->cursors.positions);
    // Both channel blobs hold the same bytes, yet visible loads as 1 for live and 0 for reference,
    // so each channel is given its own defaults.
    EXPECT_EQ(state->liveChannel.settings.visible, 1);
    EXPECT_EQ(state->referenceChannel.settings.visible, 0);
    EXPECT_EQ(state->demoSettings.demoModel, fresh->demoSettings.demoModel);
    // Any byte is a valid colour part, so the check has no ground to replace these.
    EXPECT_EQ(state->cursors.color, (std::array<uint8_t, 3>{255, 255, 255}));
    // 0xFF lies past the measurement table but is accepted as an empty slot, unlike
    // powerMeasurementCount in the test of single fields.
    EXPECT_EQ(state->powerSettings.measurementSlots[5], 0xFF);
    EXPECT_NE(warnings.find("slot 2: graticule"), std::string::npos) << warnings;
    EXPECT_NE(warnings.find("slot 2: alerts"), std::string::npos) << warnings;

    // What the next save writes back is in range.
    state->saveConfiguration(2, store);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(state->loadConfiguration(2, store));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
