/*
 * Pins what a default-constructed HardwareInfo holds: finite amplitude ranges, no calibration
 * present and empty power scales.
 */
#include "records/HardwareInfo.h"

#include <gtest/gtest.h>

TEST(HardwareInfoTest, DefaultsBeforeAnyInstrument)
{
    const HardwareInfo hw;
    // The braced list copies the four ranges, so a failure prints the wrong value but not the band
    // it belongs to.
    for (const AmplitudeRange& r : {hw.subGhzRange, hw.range2p4GHz, hw.range5GHz, hw.range6GHz}) {
        EXPECT_EQ(r.minimum, -90.0f);
        EXPECT_EQ(r.maximum, -10.0f);
    }
    EXPECT_EQ(hw.powerRange.minimum, -40.0f);
    EXPECT_EQ(hw.powerRange.maximum, 0.0f);
    for (const Calibration& c :
         {hw.powerCalibration, hw.subGhzCalibration, hw.calibration2p4GHz, hw.calibration5GHz, hw.calibration6GHz})
        EXPECT_FALSE(c.present());
    EXPECT_EQ(hw.attenuationStepCount, 0u);
    EXPECT_TRUE(hw.powerTimeScales.empty());
    EXPECT_TRUE(hw.powerAmplitudeScales.empty());
    EXPECT_EQ(hw.ssidWithoutScanPhases, 1);
    EXPECT_EQ(hw.powerTracePoints, 240);
    EXPECT_EQ(hw.rollThresholdIndex, -1);
}
