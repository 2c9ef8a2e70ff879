/*
 * Pins down how history values are encoded in the file: levels as single bytes, band and region as
 * one code, hardware and state as table rows, and access points as fixed-size binary records. The
 * row tests change the test records, let the connection write a row or event from them, and
 * compare the stored columns through plain SQL before reading some rows back through the
 * connection. The access point tests need no file, since they encode and decode byte vectors
 * directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "HistoryTestSupport.h"
#include "history/HistoryBandCode.h"
#include "history/HistoryDatabaseConnection.h"
#include "history/HistoryQuantize.h"
#include "radio/AccessPoint.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The stored byte counts multiplier steps above the offset: 28.5 with 0.5 and -100 gives 128.5 /
// 0.5 = 257, which is clamped to 255. The case 0.49999997f catches rounding done by adding 0.5 and
// truncating, because that sum is already 1 in float arithmetic.
TEST(HistoryQuantizeTest, RoundsHalfAwayFromZeroAndClamps)
{
    const float nan = std::nanf("");
    struct Case {
        float level, multiplier, offset;
        int stored;
    } const cases[] = {
        {2.5f, 1, 0, 3},                                                   // halfway rounds up
        {2.49f, 1, 0, 2},         {0.5f, 1, 0, 1}, {0.49999997f, 1, 0, 0}, // just below one half stays down
        {-98.75f, 0.5f, -100, 3},                                          // 2.5 steps above the offset
        {-101, 0.5f, -100, 0},                                             // below the offset
        {28.5f, 0.5f, -100, 255},                                          // more than 255 steps above it
        {255.4f, 1, 0, 255},      {nan, 1, 0, 0},  {-50, nan, nan, 0},     // absent calibration
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quantiseHistoryLevel(c.level, c.multiplier, c.offset), c.stored)
            << c.level << " with " << c.multiplier << ", " << c.offset;
    }
    // 3 * 0.5 - 100 = -98.5. The level -98.75 above was stored as 3 too, so a round trip may be
    // off by up to half a step, here 0.25.
    EXPECT_FLOAT_EQ(dequantiseHistoryLevel(3, 0.5f, -100), -98.5f);
}

// Sub-GHz codes start at 2 and go up with the region, which is ignored for the other bands. An
// unknown region falls back to 2: adding 8 would give 10, which is the code of 6 GHz.
TEST(HistoryBandCodeTest, CombinesBandAndRegion)
{
    EXPECT_EQ(historyBandCodeOf(SpectrumBand::Ghz2p4, SubGhzRegion::Japan), 0);
    EXPECT_EQ(historyBandCodeOf(SpectrumBand::Ghz5, SubGhzRegion::Usa), 1);
    EXPECT_EQ(historyBandCodeOf(SpectrumBand::SubGhz, SubGhzRegion::Usa), 2);
    EXPECT_EQ(historyBandCodeOf(SpectrumBand::SubGhz, SubGhzRegion::Japan), 5);
    EXPECT_EQ(historyBandCodeOf(SpectrumBand::SubGhz, SubGhzRegion::Band433MHz), 9);
    EXPECT_EQ(historyBandCodeOf(SpectrumBand::SubGhz, static_cast<SubGhzRegion>(8)), 2);
    EXPECT_EQ(historyBandCodeOf(SpectrumBand::Ghz6, SubGhzRegion::Usa), 10);
}

// Opening a new file already writes hardware row 1, state row 1 and event 1, so what a test adds
// starts at id 2. Reading through separate SQL checks the stored form without relying on the
// connection's own readers.
class HistoryRowTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(connection.openNew(path)); }

    HistoryScratchFolder folder;
    std::string path = folder.file("history.db");
    HistoryTestRecords records;
    HistoryDatabaseConnection connection{records.sources()};
    HistorySql sql{path};
};

TEST_F(HistoryRowTest, SweepsAreQuantisedWithTheCalibrationOfTheirBand)
{
    records.hardware.calibration2p4GHz = {2.0f, -100.0f};
    records.hardware.calibration5GHz = {0.5f, -100.0f};
    records.hardware.subGhzCalibration = {1.0f, -120.0f};
    records.hardware.calibration6GHz = {4.0f, 0.0f}; // never used for storage
    // -90 is 10 above the offset for 2.4 GHz, so 10 / 2 = 5 steps. For 5 GHz it is 10 / 0.5 = 20,
    // hex 14, and for code 5, a sub-GHz region, 30 / 1 = 30, hex 1E. Code 10 is 6 GHz but also
    // gives 14, from the 5 GHz calibration; its own would clamp to 00. Code 11 belongs to no band
    // and stores 0.
    const float level = -90.0f;
    struct Case {
        uint8_t bandCode;
        const char* stored;
    } const cases[] = {{0, "05"}, {1, "14"}, {5, "1E"}, {10, "14"}, {11, "00"}};
    for (const Case& c : cases) {
        ASSERT_EQ(connection.insertSpectrumEvent(&level, 1, c.bandCode), 0);
        EXPECT_EQ(sql.value("SELECT hex(data) FROM EVENTS WHERE id = (SELECT MAX(id) FROM EVENTS)"), c.stored)
            << "band code " << int(c.bandCode);
    }

    records.hardware.powerCalibration = {0.25f, -50.0f};
    const float samples[2] = {-49.0f, 20.0f}; // 4 steps, then past 255
    // Only the low byte of 0x107 is kept, as the leading 07. The samples follow it: (-49 + 50) /
    // 0.25 = 4, and (20 + 50) / 0.25 = 280, clamped to FF.
    ASSERT_EQ(connection.insertPowerEvent(samples, 2, 0x107), 0);
    EXPECT_EQ(sql.value("SELECT hex(data) FROM EVENTS WHERE event_type = 3"), "0704FF");
}

TEST_F(HistoryRowTest, HardwareRowStoresPresentCalibrationsAndNullForAbsentOnes)
{
    HardwareInfo& hw = records.hardware;
    hw.product = 12;
    hw.siliconId = "0123456789abcdef01234567";
    hw.attenuationSteps = {0.0f, 10.5f, 20.0f};
    // The count decides how many steps are stored, so the third value, 20.0, must not appear. The
    // blob holds two big-endian floats, and 10.5 is hex 41280000.
    hw.attenuationStepCount = 2;
    hw.calibration2p4GHz = {0.5f, -110.0f};
    // NaN marks an absent calibration. Its columns become NULL, and so does the noise floor of
    // that band, although a raw value exists.
    hw.calibration5GHz = {std::nanf(""), std::nanf("")};
    hw.calibration6GHz = {0.5f, -100.0f};
    hw.subGhzCalibration = {0.25f, -120.0f};
    // The first entry ends up in the sub-GHz noise floor columns as 40, the second in the 2.4 GHz
    // column as 30.
    hw.noiseFloorRaw = {40, 30, 20, 10};
    hw.supports900MHz = 1;
    hw.supports433MHz = 1;
    hw.supports2p4GHz = 1;
    // This flag alone sets support_ssid, while support_5GHz stays 0.
    hw.ssid5GHz = 1;
    // One NaN is enough to make both power columns NULL, even with an offset of 0.
    hw.powerCalibration = {std::nanf(""), 0.0f};
    connection.insertHardwareInfo();

    EXPECT_EQ(sql.rows("SELECT product, silicon_id, hex(calib_attenuation), calib_2p4GHz_multiplier, "
                       "calib_2p4GHz_offset, calib_2p4GHz_noise_floor, calib_5GHz_multiplier, calib_5GHz_offset, "
                       "calib_5GHz_noise_floor FROM HARDWARE_INFO WHERE id = 2"),
              (Rows{{"12", "0123456789abcdef01234567", "0000000041280000", "0.5", "-110.0", "30.0", "NULL", "NULL",
                     "NULL"}}));
    // The single sub-GHz calibration is copied to the columns of each supported sub-band, here 900
    // and 433 MHz. The 315 MHz columns stay NULL because that band is not supported.
    EXPECT_EQ(sql.rows("SELECT calib_900MHz_multiplier, calib_900MHz_offset, calib_900MHz_noise_floor, "
                       "calib_315MHz_multiplier, calib_315MHz_offset, calib_315MHz_noise_floor, "
                       "calib_433MHz_multiplier, calib_433MHz_offset, calib_433MHz_noise_floor, "
                       "calib_power_multiplier, calib_power_offset FROM HARDWARE_INFO WHERE id = 2"),
              (Rows{{"0.25", "-120.0", "40.0", "NULL", "NULL", "NULL", "0.25", "-120.0", "40.0", "NULL", "NULL"}}));
    EXPECT_EQ(sql.rows("SELECT support_2p4GHz, support_5GHz, support_900MHz, support_315MHz, support_433MHz, "
                       "support_ssid, support_power, support_rssi_zoom, support_6E FROM HARDWARE_INFO WHERE id = 2"),
              (Rows{{"1", "0", "1", "0", "1", "1", "0", "0", "0"}}));
    // The first row, written at creation from the defaults, has no attenuator.
    EXPECT_EQ(sql.value("SELECT calib_attenuation IS NULL FROM HARDWARE_INFO WHERE id = 1"), "1");

    const HardwareInfoRow row = connection.readHardwareInfo(2);
    EXPECT_TRUE(row.valid);
    EXPECT_EQ(row.id, 2);
    EXPECT_EQ(row.product, 12);
    EXPECT_EQ(row.siliconId, hw.siliconId);
    float step;
    // The word holds the bits of a float, so they are copied over rather than converted as a
    // number.
    std::memcpy(&step, &row.attenuationWords[1], sizeof step);
    EXPECT_EQ(step, 10.5f);
    EXPECT_EQ(row.attenuationWords[2], 0u);
    EXPECT_EQ(row.calibration2p4GHz.noiseFloor, 30.0f);
    EXPECT_EQ(row.calibration5GHz.multiplier, 0.0f); // NULL reads as 0
    EXPECT_EQ(row.calibration433MHz.offset, -120.0f);
    EXPECT_TRUE(row.supportsSsid);
    EXPECT_FALSE(row.supports315MHz);
    // An id that is not in the table gives a row with id -1.
    EXPECT_EQ(connection.readHardwareInfo(9).id, -1);
}

TEST_F(HistoryRowTest, AppStateRowFollowsTheDisplayMode)
{
    records.common.displayMode = DisplayMode::power;
    records.common.internalAttenuationIndex = 3; // no attenuator steps: stored as 0
    records.common.externalAttenuation = 6.5f;
    records.power.timeScaleIndex = 7;
    records.power.amplitudeScaleIndex = 2;
    records.power.triggerPosition = 0.25f;
    records.power.triggerAuto = TriggerMode::automatic;
    records.power.triggerPower = TriggerSource::digital;
    records.power.analogLevel = -20.0f;
    records.power.digitalType = 2;
    records.power.digitalSource1 = 4;
    // Slopes are stored as flags, so 7 becomes 1.
    records.power.digitalSlope1 = 7;
    records.power.digitalSlope2 = 0;
    connection.insertAppState(false);

    records.common.displayMode = DisplayMode::spectrum;
    records.spectrum.band = SpectrumBand::SubGhz;
    records.spectrum.subGhzRegion = SubGhzRegion::Japan;
    // With four attenuator steps index 3 is valid, so this row stores 3 where the previous one
    // stored 0.
    records.hardware.attenuationStepCount = 4;
    connection.insertAppState(true);

    // Each row describes its own mode. The spectrum row stores -1 for both scale indexes and 0 for
    // the other power settings, although records.power still holds the values set above. Its band
    // 5 is the code for sub-GHz with the Japan region.
    EXPECT_EQ(
        sql.rows("SELECT * FROM APP_STATE WHERE id > 1"),
        (Rows{{"2", "1", "0", "6.5", "0", "0", "7", "2", "0.25", "0", "1", "-20.0", "1", "2", "4", "1", "0", "0"},
              {"3", "1", "3", "6.5", "1", "5", "-1", "-1", "0.0", "0", "0", "0.0", "0", "0", "0", "0", "0", "0"}}));
    EXPECT_EQ(connection.appStateId(), 3);
    // Only the second write logged an AppStateChange event.
    EXPECT_EQ(sql.rows("SELECT appstate_index, hex(data) FROM EVENTS WHERE id > 1"), (Rows{{"3", "0000000000000003"}}));

    const AppStateRow power = connection.readAppState(2);
    EXPECT_EQ(power.hardwareId, 1);
    EXPECT_FALSE(power.spectrumMode);
    EXPECT_EQ(power.powerTimeIndex, 7);
    EXPECT_FALSE(power.triggerMode);
    EXPECT_TRUE(power.triggerType);
    EXPECT_EQ(power.digitalType, 2);
    EXPECT_TRUE(power.digitalSlope1);
    const AppStateRow spectrum = connection.readAppState(3);
    EXPECT_TRUE(spectrum.spectrumMode);
    EXPECT_EQ(spectrum.spectrumBand, 5);
    // The stored -1 comes back as 255, its low byte.
    EXPECT_EQ(spectrum.powerTimeIndex, 255);
    EXPECT_EQ(connection.readAppState(4).id, -1);
    EXPECT_EQ(connection.readAppStates().size(), 3u);
}

// Sets the stored fields to values that would show a mix-up: a negative second segment, two
// protocol bits at once, and a level with a fraction that a float holds exactly.
std::unique_ptr<AccessPoint> sampleAccessPoint()
{
    auto ap = std::make_unique<AccessPoint>();
    ap->bssid = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    ap->networkType = AccessPoint::NetworkInfrastructure;
    ap->ssidLength = 5;
    std::memcpy(ap->ssid.data(), "scout", 5);
    ap->band = AccessPoint::Band5Ghz;
    ap->protocols = AccessPoint::ProtocolA | AccessPoint::ProtocolAc;
    ap->widthMhz = 40;
    ap->secondaryChannel = AccessPoint::SecondaryBelow;
    ap->security = AccessPoint::SecurityWpa2;
    ap->cipher = AccessPoint::CipherCcmp;
    ap->channel = 40;
    ap->segment1 = 38;
    ap->segment2 = -2;
    ap->maxDataRateKbps = 866700;
    ap->levelDbm = -61.25f;
    ap->grade = 80.0f; // analysis fields are not stored
    return ap;
}

TEST(HistoryAccessPointCodecTest, RecordsRoundTripWithTheirCodes)
{
    auto full = sampleAccessPoint();
    auto odd = sampleAccessPoint();
    odd->widthMhz = 30;
    odd->security = AccessPoint::SecurityUnknown;
    odd->cipher = 7;
    const std::vector<uint8_t> data = HistoryDatabaseConnection::encodeAccessPointList({full.get(), odd.get()});
    // The list is a 4-byte header followed by 68 bytes for each access point, here 140 in all. The
    // header is 0, 1 and then the count in big-endian order.
    ASSERT_EQ(data.size(), 4u + 2 * 68);
    EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + 4), (std::vector<uint8_t>{0, 1, 0, 2}));
    const uint8_t* second = data.data() + 4 + 68;
    EXPECT_EQ(data[4 + 42], 2); // 40 MHz
    EXPECT_EQ(second[42], 255); // 30 MHz is no width the system knows
    // Security and cipher sit in bytes 44 and 45 of a record. As with the width, a value without a
    // code is written as 255.
    EXPECT_EQ(second[44], 255);
    EXPECT_EQ(second[45], 255);
    // The last four bytes are the level as a big-endian float: -61.25 is hex C2750000.
    EXPECT_EQ(std::vector<uint8_t>(second + 64, second + 68), (std::vector<uint8_t>{0xC2, 0x75, 0x00, 0x00}));

    HistoryEvent event;
    event.type = HistoryEventType::AccessPointList;
    event.timestamp = 1700000000123;
    event.data = data;
    std::vector<AccessPoint*> out;
    HistoryDatabaseConnection::decodeAccessPointEvent(out, event);
    ASSERT_EQ(out.size(), 2u);
    // The decoder allocates the access points and leaves them to the caller, so they are taken
    // into owners before the checks.
    std::unique_ptr<AccessPoint> a(out[0]), b(out[1]);
    EXPECT_EQ(a->bssid, full->bssid);
    EXPECT_EQ(a->networkType, full->networkType);
    EXPECT_EQ(a->ssidLength, 5);
    EXPECT_EQ(a->ssid, full->ssid);
    EXPECT_EQ(a->band, full->band);
    EXPECT_EQ(a->protocols, full->protocols);
    EXPECT_EQ(a->widthMhz, 40);
    EXPECT_EQ(a->secondaryChannel, full->secondaryChannel);
    EXPECT_EQ(a->security, full->security);
    EXPECT_EQ(a->cipher, full->cipher);
    EXPECT_EQ(a->channel, 40);
    EXPECT_EQ(a->segment1, 38);
    EXPECT_EQ(a->segment2, -2);
    EXPECT_EQ(a->maxDataRateKbps, 866700u);
    EXPECT_EQ(a->levelDbm, -61.25f);
    // A record carries no time of its own, so the decoder takes it from the event.
    EXPECT_EQ(a->lastSeenMs, event.timestamp);
    EXPECT_EQ(a->grade, 0.0f);
    // Code 255 decodes to -1, so the odd width of 30 MHz is not recovered.
    EXPECT_EQ(b->widthMhz, -1);
    EXPECT_EQ(b->security, -1);
    EXPECT_EQ(b->cipher, -1);
}

TEST(HistoryAccessPointCodecTest, EmptyAndMalformedListsYieldNoRecords)
{
    // An empty list still has its header, with a count of 0.
    EXPECT_EQ(HistoryDatabaseConnection::encodeAccessPointList({}), (std::vector<uint8_t>{0, 1, 0, 0}));

    auto ap = sampleAccessPoint();
    std::vector<uint8_t> one = HistoryDatabaseConnection::encodeAccessPointList({ap.get()});
    std::vector<uint8_t> wrongHeader = one;
    wrongHeader[1] = 2;
    std::vector<uint8_t> countTooLarge = one;
    // The header now promises two records, which need 140 bytes, but only 72 are there. Nothing
    // may be decoded then, not even the one record that is complete.
    countTooLarge[3] = 2;
    std::vector<uint8_t> cut(one.begin(), one.end() - 1);
    std::vector<uint8_t> longSsid = one;
    // Skips the 4-byte header to reach byte 7 of the record, the SSID length. Unlike a wrong size,
    // a length over 32 does not reject the record: it is cut to 32.
    longSsid[4 + 7] = 200; // a reader takes at most 32 bytes
    // The first input is a valid empty list, the second is one byte shorter than a header.
    const std::vector<uint8_t> inputs[] = {{0, 1, 0, 0}, {0, 1, 0}, wrongHeader, countTooLarge, cut};
    for (const auto& input : inputs) {
        std::vector<AccessPoint*> out;
        HistoryDatabaseConnection::decodeAccessPointList(out, input.data(), static_cast<unsigned>(input.size()));
        EXPECT_TRUE(out.empty()) << input.size() << " bytes";
    }
    std::vector<AccessPoint*> out;
    HistoryDatabaseConnection::decodeAccessPointList(out, longSsid.data(), static_cast<unsigned>(longSsid.size()));
    ASSERT_EQ(out.size(), 1u);
    std::unique_ptr<AccessPoint> decoded(out[0]);
    EXPECT_EQ(decoded->ssidLength, 32);
}

} // namespace
