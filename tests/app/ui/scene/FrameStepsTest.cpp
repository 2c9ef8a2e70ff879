#include "ui/scene/main/FrameSteps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr float unknown = std::numeric_limits<float>::quiet_NaN();

TEST(FrameStepsTest, LiveIndicatorShowsWithinThreeSecondsOfTheWindowEnd)
{
    const int64_t end = 1'780'000'000'000;
    EXPECT_TRUE(liveIndicatorShown(false, end - 2999, end));
    EXPECT_TRUE(liveIndicatorShown(false, end - 3000, end));
    EXPECT_FALSE(liveIndicatorShown(false, end - 3001, end));
    EXPECT_FALSE(liveIndicatorShown(true, end, end));
}

TEST(FrameStepsTest, BatteryLevelsByVoltage)
{
    struct Case {
        bool connected;
        float volts;
        int level;
    };
    const Case cases[] = {
        {false, 5.2f, 0}, {true, unknown, 0}, {true, 5.04f, 4}, {true, 5.035f, 3}, {true, 4.7f, 3},
        {true, 4.69f, 2}, {true, 4.6f, 2},    {true, 4.58f, 1}, {true, 0.0f, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(batteryLevelFor(c.connected, c.volts), c.level) << c.volts;
}

TEST(FrameStepsTest, LowBatteryAlertIsRaisedOnceAndArmsTheScanPrompt)
{
    BatteryAlertState s;
    BatteryAlertActions a = stepBatteryAlerts(s, 3.9f, true, true);
    EXPECT_TRUE(a.raiseBatteryAlert);
    EXPECT_FALSE(a.noBattery);
    EXPECT_TRUE(s.promptArmed);

    // Answered (the scene forgets the alert) but the flag stays: not again.
    s.batteryAlertShown = false;
    EXPECT_FALSE(stepBatteryAlerts(s, 3.8f, true, true).raiseBatteryAlert);

    // No battery at all gives the other variant once the flag is cleared.
    BatteryAlertState none;
    a = stepBatteryAlerts(none, 0.0f, true, true);
    EXPECT_TRUE(a.raiseBatteryAlert);
    EXPECT_TRUE(a.noBattery);

    // A band that does not scan, or the scan off, raises nothing.
    BatteryAlertState quiet;
    EXPECT_FALSE(stepBatteryAlerts(quiet, 3.9f, false, true).raiseBatteryAlert);
    EXPECT_FALSE(stepBatteryAlerts(quiet, 3.9f, true, false).raiseBatteryAlert);
}

TEST(FrameStepsTest, RecoveredBatteryOffersTheScanOnceAndKeepsTheOfferUpWhileItHolds)
{
    BatteryAlertState s;
    stepBatteryAlerts(s, 3.9f, true, true);
    // The user switches the scan off; the voltage rises past 4.58 V.
    BatteryAlertActions a = stepBatteryAlerts(s, 4.6f, true, false);
    EXPECT_TRUE(a.dismissBatteryAlert);
    EXPECT_TRUE(a.raiseBatteryDetectedAlert);
    EXPECT_FALSE(s.promptArmed);
    EXPECT_FALSE(s.alertShownFlag);

    // The next frame leaves the offer up; a lost reading takes it down.
    a = stepBatteryAlerts(s, 4.6f, true, false);
    EXPECT_FALSE(a.dismissBatteryDetectedAlert);
    EXPECT_FALSE(a.raiseBatteryDetectedAlert);
    a = stepBatteryAlerts(s, unknown, true, false);
    EXPECT_TRUE(a.dismissBatteryDetectedAlert);
    EXPECT_FALSE(s.batteryDetectedAlertShown);

    // Unarmed, a good battery offers nothing.
    BatteryAlertState fresh;
    EXPECT_FALSE(stepBatteryAlerts(fresh, 4.9f, true, false).raiseBatteryDetectedAlert);
}

TEST(FrameStepsTest, GridDivisionsNeedAPositiveFiniteStep)
{
    const auto rows = levelRowDivisions(104.0, -95.0, -5.0);
    ASSERT_TRUE(rows.has_value());
    // 100 points over 90 dB; the first line on -100 dBm lies below the plot.
    EXPECT_NEAR(rows->spacing, 100.0 / 9.0, 1e-4);
    EXPECT_NEAR(rows->start, -5.0 * 100.0 / 90.0 + 2.0, 1e-4);

    // A collapsed or inverted axis, or a plot too small for its margins,
    // gives no rows at all rather than a loop that never ends.
    EXPECT_FALSE(levelRowDivisions(104.0, -50.0, -50.0).has_value());
    EXPECT_FALSE(levelRowDivisions(104.0, -5.0, -95.0).has_value());
    EXPECT_FALSE(levelRowDivisions(3.0, -95.0, -5.0).has_value());
    EXPECT_FALSE(levelRowDivisions(104.0, unknown, -5.0).has_value());
    // So does an absurd range whose rows would lie far below a point apart.
    EXPECT_FALSE(levelRowDivisions(104.0, -1e30, 1e30).has_value());

    const auto time = timeDivisions(124.0, 7'200'000);
    ASSERT_TRUE(time.has_value());
    EXPECT_FLOAT_EQ(time->spacing, 15.0f); // 8 divisions
    EXPECT_FALSE(timeDivisions(4.0, 60'000).has_value());
}

TEST(FrameStepsTest, BandCheckFallsBackToTheFirstSupportedBandAndRegion)
{
    HardwareInfo subOnly;
    subOnly.supportsSubGhz = 1;
    subOnly.supports900MHz = 1;
    EXPECT_FALSE(bandAvailable(subOnly, SpectrumBand::SubGhz, SubGhzRegion::Band315MHz));
    EXPECT_TRUE(bandAvailable(subOnly, SpectrumBand::SubGhz, SubGhzRegion::Europe));
    EXPECT_FALSE(bandAvailable(subOnly, SpectrumBand::Ghz2p4, SubGhzRegion::Usa));
    const auto choice = firstAvailableBand(subOnly, SubGhzRegion::Band315MHz);
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->band, SpectrumBand::SubGhz);
    EXPECT_EQ(choice->region, SubGhzRegion::Usa);

    HardwareInfo dual;
    dual.supports5GHz = 1;
    dual.supports6GHz = 1;
    EXPECT_EQ(firstAvailableBand(dual, SubGhzRegion::Usa)->band, SpectrumBand::Ghz5);
    EXPECT_FALSE(firstAvailableBand(HardwareInfo{}, SubGhzRegion::Usa).has_value());

    HardwareInfo scans;
    scans.supportsSsid = 1;
    EXPECT_TRUE(bandScansAccessPoints(scans, SpectrumBand::SubGhz));
    EXPECT_FALSE(bandScansAccessPoints(scans, SpectrumBand::Ghz2p4));
    scans.ssid6GHz = 1;
    EXPECT_FALSE(bandScansAccessPoints(scans, SpectrumBand::Ghz6));
}

} // namespace
