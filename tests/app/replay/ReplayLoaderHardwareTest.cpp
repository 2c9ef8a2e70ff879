/*
 * Checks that a history capture gives back the HardwareInfo a live discover reply gave, and how
 * unusable or unknown rows are rebuilt. The first test goes the whole way: families() builds a
 * reply, the family's protocol parses it, HistoryDatabase writes the record and
 * HistoryReplayLoader rebuilds it in a new AppState, where expectSameRecord compares the two. The
 * other tests skip the database and hand a HardwareInfoRow straight to hardwareInfoFromRow. Log
 * lines are gathered in the shared loggedLines, so the forwarder is set first and the list cleared
 * before each case.
 */
#include "history/HistoryDatabase.h"
#include "protocols/AccessoryProtocolSondu.h"
#include "protocols/AccessoryProtocolSondu2.h"
#include "protocols/AccessoryProtocolSondu25.h"
#include "protocols/AccessoryProtocolSondu25_v2.h"
#include "protocols/AccessoryProtocolSondu6E.h"
#include "protocols/AccessoryProtocolSonduS1G.h"
#include "replay/HistoryReplayLoader.h"
#include "replay/HistoryReplayLoaderHardware.h"
#include "state/AppState.h"

#include "console/Log.h"

#include "../../support/LoggedLines.h"
#include "../history/HistoryTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using Reply = std::vector<uint8_t>;

// Writes the float's bits most significant byte first, whatever the host's byte order: 0.5f is
// 0x3F000000 and goes in as 3F 00 00 00. The caller keeps at + 4 within the reply.
void putFloat(Reply& r, size_t at, float v)
{
    const auto bits = std::bit_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        r[at + static_cast<size_t>(i)] = static_cast<uint8_t>(bits >> (24 - 8 * i));
}

// Bytes the caller does not set afterwards stay 0, and families() relies on that for the fields it
// leaves out. The length must be at least 5.
Reply header(uint8_t family, size_t length)
{
    Reply r(length, 0);
    r[0] = 0xAA;
    r[1] = 0x60;
    r[2] = family;
    r[3] = 7; // version
    r[4] = 2; // candidate
    return r;
}

void putSilicon(Reply& r, size_t at, size_t count)
{
    // Steps of 13 keep the bytes distinct, so a shifted or cut id shows up. The longest id here
    // has 17 bytes and ends at 31 + 13 * 16 = 239, still within a byte.
    for (size_t i = 0; i < count; ++i)
        r[at + i] = static_cast<uint8_t>(0x1F + 13 * i);
}

// A realistic discover reply of each family, with noise bytes on both
// sides of 128 so the signed storage of the raw floor is exercised.
struct Family {
    const char* name;
    // Makes a new parser at each call, so no state passes from one reply to another.
    std::function<std::unique_ptr<AccessoryProtocol>()> make;
    Reply reply;
};

std::vector<Family> families()
{
    Reply f2 = header(2, 68);
    f2[6] = 2;
    f2[7] = 10;
    f2[8] = 1;
    f2[9] = 1;
    f2[10] = 3;
    f2[11] = 4;
    // Eight floats, 0 to 35 in steps of 5, fill bytes 12 to 43; the next field starts right behind
    // them at 44.
    for (size_t i = 0; i < 8; ++i)
        putFloat(f2, 12 + 4 * i, 5.0f * static_cast<float>(i));
    putFloat(f2, 44, 0.3f);
    putFloat(f2, 48, -60.0f);
    f2[63] = 9;
    f2[64] = 30;

    Reply f6 = header(6, 60);
    f6[5] = 1;
    f6[8] = 1;
    f6[9] = 1;
    f6[14] = 5;
    f6[15] = 6;
    putSilicon(f6, 16, 17);
    putFloat(f6, 36, 0.25f);
    putFloat(f6, 40, -50.0f);
    putFloat(f6, 44, 0.5f);
    putFloat(f6, 48, -120.0f);
    // Above 127, so as a signed byte it reads 140 - 256 = -116.
    f6[56] = 140;

    Reply f7 = header(7, 56);
    f7[8] = 'S';
    f7[9] = 'S';
    f7[10] = 'S';
    putSilicon(f7, 12, 12);
    putFloat(f7, 24, 0.5f);
    putFloat(f7, 28, -110.0f);
    f7[36] = 20;
    putFloat(f7, 40, 0.5f);
    putFloat(f7, 44, -105.0f);
    f7[52] = 200;

    Reply f10 = header(10, 72);
    f10[8] = 'S';
    f10[9] = 'S'; // no 5 GHz band on this one
    putSilicon(f10, 12, 12);
    putFloat(f10, 24, 0.45f);
    putFloat(f10, 28, -112.0f);
    f10[36] = 150;

    Reply f11 = header(11, 40);
    // Bytes 9 and 10, which the family 7 reply also sets to 'S', stay 0 here.
    f11[8] = 'S';
    putSilicon(f11, 12, 12);
    putFloat(f11, 24, 0.5f);
    putFloat(f11, 28, -130.0f);
    f11[36] = 25;

    Reply f12 = header(12, 68);
    putSilicon(f12, 8, 12);
    putFloat(f12, 20, 0.5f);
    putFloat(f12, 24, -115.0f);
    f12[32] = 35;
    putFloat(f12, 36, -0.45f); // an inverted scale is a valid calibration
    putFloat(f12, 40, 10.0f);
    f12[48] = 60;

    return {
        {"family 2", [] { return std::make_unique<AccessoryProtocolSondu>(); }, f2},
        {"family 6", [] { return std::make_unique<AccessoryProtocolSondu2>(); }, f6},
        {"family 7", [] { return std::make_unique<AccessoryProtocolSondu25>(); }, f7},
        {"family 10", [] { return std::make_unique<AccessoryProtocolSondu25_v2>(std::nullopt); }, f10},
        {"family 11", [] { return std::make_unique<AccessoryProtocolSonduS1G>(); }, f11},
        {"family 12", [] { return std::make_unique<AccessoryProtocolSondu6E>(std::nullopt); }, f12},
    };
}

// NaN never equals itself, so a plain comparison would fail where both records hold NaN for a
// missing range. Other values must match exactly, with no tolerance.
bool same(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Every field a history row can carry back. identityExtra and
// attenuationExtra have no column; the 6 GHz range only the tri-band
// family describes (others never touch it live).
void expectSameRecord(const HardwareInfo& live, const HardwareInfo& replayed, bool triBand)
{
#define SAME(field) EXPECT_EQ(live.field, replayed.field) << #field
// EXPECT_EQ would reject two NaNs. EXPECT_TRUE prints only the failed condition, so the message
// adds both values itself.
#define SAME_FLOAT(field)                                                                                              \
    EXPECT_TRUE(same(live.field, replayed.field)) << #field << ": " << live.field << " vs " << replayed.field
    SAME(product);
    SAME(version);
    SAME(candidate);
    SAME(fpgaProtocol);
    SAME(fpgaVersion);
    SAME(requiresAuthentication);
    SAME(hasBattery);
    SAME(supportsSubGhz);
    SAME(supports900MHz);
    SAME(supports433MHz);
    SAME(supports315MHz);
    SAME(supports2p4GHz);
    SAME(supports5GHz);
    SAME(supports6GHz);
    SAME(supportsSsid);
    SAME(ssid2p4GHz);
    SAME(ssid5GHz);
    SAME(ssid6GHz);
    SAME(supportsPower);
    SAME(supportsAttenuator);
    SAME(supportsRssiZoom);
    SAME(ssidWithoutScanPhases);
    SAME(siliconId);
    SAME(attenuatorPresent);
    SAME(attenuationSteps);
    SAME(attenuationStepCount);
    SAME(modeFlags);
    SAME(keepPolling);
    SAME(reservedCount);
    SAME(utilizationScale);
    SAME(powerTracePoints);
    SAME(bandPoints);
    SAME(heatMapRows);
    SAME(sweepPeriodSeconds);
    SAME_FLOAT(powerTracePeriodSeconds);
    SAME_FLOAT(ssidFirstDelaySeconds);
    SAME_FLOAT(ssidNextDelaySeconds);
    SAME(powerTimeScales);
    SAME(rollThresholdIndex);
    SAME(rollBaseIndex);
    SAME(powerAmplitudeScales);
    SAME(noiseFloorRaw);
    // Pointers to members let one loop read the same field from both records, with the name kept
    // for the failure message.
    const std::pair<const char*, AmplitudeRange HardwareInfo::*> ranges[] = {
        {"powerRange", &HardwareInfo::powerRange},
        {"subGhzRange", &HardwareInfo::subGhzRange},
        {"range2p4GHz", &HardwareInfo::range2p4GHz},
        {"range5GHz", &HardwareInfo::range5GHz},
        {"range6GHz", &HardwareInfo::range6GHz}};
    for (const auto& [name, field] : ranges) {
        if (!triBand && field == &HardwareInfo::range6GHz)
            continue;
        EXPECT_TRUE(same((live.*field).minimum, (replayed.*field).minimum)) << name;
        EXPECT_TRUE(same((live.*field).maximum, (replayed.*field).maximum)) << name;
    }
    const std::pair<const char*, Calibration HardwareInfo::*> calibrations[] = {
        {"powerCalibration", &HardwareInfo::powerCalibration},
        {"subGhzCalibration", &HardwareInfo::subGhzCalibration},
        {"calibration2p4GHz", &HardwareInfo::calibration2p4GHz},
        {"calibration5GHz", &HardwareInfo::calibration5GHz},
        {"calibration6GHz", &HardwareInfo::calibration6GHz}};
    for (const auto& [name, field] : calibrations) {
        EXPECT_TRUE(same((live.*field).multiplier, (replayed.*field).multiplier)) << name;
        EXPECT_TRUE(same((live.*field).offset, (replayed.*field).offset)) << name;
    }
#undef SAME
#undef SAME_FLOAT
}

// A capture written while the instrument was live, replayed from scratch.
TEST(ReplayLoaderHardware, CaptureRebuildsWhatTheLiveDiscoverReplyGave)
{
    for (const Family& family : families()) {
        SCOPED_TRACE(family.name);
        HistoryTestRecords records;
        // Drops whatever the test records came with, so each value compared below comes from the
        // parsed reply or from the defaults.
        records.hardware = HardwareInfo{};
        ASSERT_EQ(family.make()->parseDiscoverReply(family.reply.data(), static_cast<unsigned>(family.reply.size()),
                                                    &records.hardware),
                  0);
        records.common.displayMode = DisplayMode::spectrum;

        HistoryScratchFolder folder;
        HistoryDatabase capture(records.sources());
        ASSERT_TRUE(capture.create(folder.file("capture.db")));
        // The file is new for each family, so these are its only rows and an earlier family's
        // description cannot be picked up.
        capture.insertHardwareInfo();
        capture.insertAppState(true);

        auto state = std::make_unique<AppState>();
        // Only a capture replay rebuilds the instrument; live data leave state->hardware alone.
        state->captureReplayMode = true;
        state->windowStart = 0;
        // Far beyond any real time stamp, so the window from 0 takes in whatever was written. Half
        // the maximum leaves room for adding the equally long span without overflow.
        state->playPosition = std::numeric_limits<int64_t>::max() / 2;
        state->displaySpanMs = state->playPosition.load();
        // Declared after the state and the capture it points to, so it is destroyed before them.
        // Its first update() is a full reload, the kind that rebuilds the instrument.
        HistoryReplayLoader loader(*state, nullptr, &capture, nullptr);
        loader.update();
        expectSameRecord(records.hardware, state->hardware, family.reply[2] == 12);
    }
}

using kite::test::keepLoggedLine;
using kite::test::loggedLines;

// The row of a tri-band instrument with sound calibrations.
HardwareInfoRow soundRow()
{
    // Calibrations are multiplier, offset and noise floor: at 2.4 GHz the range starts at 35 * 0.5
    // - 115 = -97.5. The 6 GHz calibration keeps its default although the band is marked
    // supported, and the usable cases below expect no log line for that.
    HardwareInfoRow row;
    row.id = 1;
    row.valid = true;
    row.product = 12;
    row.supports2p4GHz = row.supports5GHz = row.supports6GHz = true;
    row.calibration2p4GHz = {0.5f, -115.0f, 35.0f};
    row.calibration5GHz = {0.5f, -110.0f, 60.0f};
    return row;
}

TEST(ReplayLoaderHardware, UnusableBandCalibrationsLeaveTheBandOut)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        // A floor of -1 is the byte 255, so both ends of the range would be 255 * 0.5 - 110 =
        // 17.5. The multiplier -0.5 gives -20 at the floor and -117.5 at 255, and is usable
        // because the two ends can be swapped.
        HistoryCalibration calibration5GHz;
        bool usable;
    } cases[] = {
        {"zero multiplier", {0.0f, -110.0f, 60.0f}, false},
        {"NaN multiplier", {nan, -110.0f, 60.0f}, false},
        {"infinite offset", {0.5f, inf, 60.0f}, false},
        {"NaN floor", {0.5f, -110.0f, nan}, false},
        {"floor beyond a byte", {0.5f, -110.0f, 300.0f}, false},
        {"floor at the top: no range left", {0.5f, -110.0f, -1.0f}, false},
        {"negative multiplier", {-0.5f, 10.0f, 60.0f}, true},
        {"floor stored as a signed byte", {0.5f, -110.0f, -56.0f}, true},
    };
    kite::setLogForwarder(keepLoggedLine);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list outlives a case, and the counts below are for this row alone.
        loggedLines.clear();
        HardwareInfoRow row = soundRow();
        row.calibration5GHz = c.calibration5GHz;
        const HardwareInfo h = hardwareInfoFromRow(row);
        EXPECT_TRUE(h.supports2p4GHz) << "the other bands stay";
        EXPECT_EQ(h.supports5GHz != 0, c.usable);
        EXPECT_EQ(h.calibration5GHz.present(), c.usable);
        if (c.usable) {
            // Holds for the negative multiplier too, where the noise floor gives the upper end.
            EXPECT_LT(h.range5GHz.minimum, h.range5GHz.maximum);
            EXPECT_TRUE(loggedLines.empty());
        } else {
            EXPECT_TRUE(std::isnan(h.range5GHz.minimum) && std::isnan(h.range5GHz.maximum));
            EXPECT_EQ(h.noiseFloorRaw[slotIndex(BandSlot::Ghz5)], 0);
            // Stops the test here if the count is wrong, since the next line reads loggedLines[0].
            ASSERT_EQ(loggedLines.size(), 1u);
            EXPECT_NE(loggedLines[0].find("5 GHz"), std::string::npos) << loggedLines[0];
        }
    }
    kite::setLogForwarder(nullptr);

    // The signed byte -56 is the raw level 200, as the live record keeps it.
    HardwareInfoRow row = soundRow();
    row.calibration5GHz = {0.5f, -110.0f, -56.0f};
    // -56 + 256 = 200, so the range starts at 200 * 0.5 - 110 = -10.
    EXPECT_FLOAT_EQ(hardwareInfoFromRow(row).range5GHz.minimum, 200 * 0.5f - 110.0f);
    EXPECT_EQ(hardwareInfoFromRow(row).noiseFloorRaw[slotIndex(BandSlot::Ghz5)], -56);
}

TEST(ReplayLoaderHardware, UnusablePowerCalibrationLeavesThePowerPathOut)
{
    HardwareInfoRow row;
    row.product = 2;
    row.supports2p4GHz = row.supportsPower = true;
    // Sound by itself, with its range starting near 0.3629 * 30 - 100 = -89.1, so the band must
    // survive the loss of the power path.
    row.calibration2p4GHz = {0.36290324f, -100.0f, 30.0f};
    row.powerMultiplier = 0.0f; // a NULL column reads as 0
    row.powerOffset = -60.0f;
    const HardwareInfo h = hardwareInfoFromRow(row);
    EXPECT_FALSE(h.supportsPower);
    EXPECT_FALSE(h.powerCalibration.present());
    EXPECT_TRUE(std::isnan(h.powerRange.minimum));
    EXPECT_TRUE(h.supports2p4GHz);
}

TEST(ReplayLoaderHardware, UnknownProductKeepsTheRowsIdentityAndCalibrations)
{
    // With a product number no family has, what the row carries must still come through, while the
    // row and point counts it does not carry stay at the HardwareInfo defaults.
    HardwareInfoRow row = soundRow();
    row.product = 99;
    row.siliconId = "abc";
    row.supports6GHz = false;
    const HardwareInfo h = hardwareInfoFromRow(row);
    const HardwareInfo defaults;
    EXPECT_EQ(h.product, 99);
    EXPECT_EQ(h.siliconId, "abc");
    EXPECT_EQ(h.heatMapRows, defaults.heatMapRows);
    EXPECT_EQ(h.bandPoints, defaults.bandPoints);
    EXPECT_FLOAT_EQ(h.calibration2p4GHz.multiplier, 0.5f);
    EXPECT_FLOAT_EQ(h.range2p4GHz.minimum, 35 * 0.5f - 115.0f);
    // 255 is the highest raw level a byte holds: the range ends at 12.5, having started at -97.5
    // from the floor of 35.
    EXPECT_FLOAT_EQ(h.range2p4GHz.maximum, 255 * 0.5f - 115.0f);
    EXPECT_FALSE(h.supports6GHz);
    EXPECT_FALSE(h.calibration6GHz.present());
}

} // namespace
