/*
 * Checks computePowerMeasurements on short traces whose results can be worked out by hand. The
 * tests with a block of their own first fill it with one known value, then pass it with a trace
 * and the sample spacing dt, so the fill value shows which slots were left alone. The last test
 * feeds the same computation from a trace stored in an AppState's live channel.
 */
#include "controller/PowerMeasurements.h"
#include "state/AppState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// NaN marks a slot as not yet measured, so a number found there afterwards must have been written
// by the computation.
PowerMeasurementBlock unmeasured()
{
    PowerMeasurementBlock m;
    m.fill(nan);
    return m;
}

TEST(PowerMeasurements, SquareWave)
{
    PowerMeasurementBlock m = unmeasured();
    computePowerMeasurements(&m, std::vector<float>{0, 0, 10, 10, 0, 0, 10, 10}, 1.0f);
    EXPECT_FLOAT_EQ(m[measureRiseTime], 1.0f);
    EXPECT_FLOAT_EQ(m[measureFallTime], 1.0f);
    EXPECT_FLOAT_EQ(m[measurePositiveDuty], 50.0f);
    EXPECT_FLOAT_EQ(m[measureNegativeDuty], 50.0f);
    EXPECT_FLOAT_EQ(m[measurePositiveWidth], 2.0f); // high 2 of period 4
    EXPECT_FLOAT_EQ(m[measureNegativeWidth], 2.0f);
    EXPECT_FLOAT_EQ(m[measureFirstCrossingTime], 2.0f);
    EXPECT_FLOAT_EQ(m[measureFrequency], 0.5f);
    EXPECT_FLOAT_EQ(m[measureMean], 5.0f);
    // Four of the eight samples are 10, so the mean square is 400 / 8 = 50 and its root 7.0711.
    EXPECT_NEAR(m[measureRms], 7.0711f, 1e-4);
    EXPECT_FLOAT_EQ(m[measureMinimum], 0.0f);
    EXPECT_FLOAT_EQ(m[measureMaximum], 10.0f);
    EXPECT_FLOAT_EQ(m[measurePeakToPeak], 10.0f);
    // Segments close on their crossing sample: {0, 0, 10} at j = 2, then
    // the cycle {10, 0, 0, 10} at j = 6.
    EXPECT_NEAR(m[measureCycleMean], (10.0f / 3.0f + 5.0f) / 2.0f, 1e-5);
    // The RMS is taken per segment and then averaged: 100 / 3 for the first, 200 / 4 = 50 for the
    // second. One root over all samples would give another value.
    EXPECT_NEAR(m[measureCycleRms], (std::sqrt(100.0f / 3.0f) + std::sqrt(50.0f)) / 2.0f, 1e-5);
    for (size_t slot : {2, 9, 10, 11, 12, 14, 15, 16})
        EXPECT_TRUE(std::isnan(m[slot])) << slot; // not this computation's
}

TEST(PowerMeasurements, ScalesTimesByDt)
{
    PowerMeasurementBlock m = unmeasured();
    computePowerMeasurements(&m, std::vector<float>{-50, -50, -10, -10, -50, -50}, 0.001f);
    EXPECT_FLOAT_EQ(m[measureRiseTime], 0.001f);
    // The first high sample has index 2, and 2 * 0.001 = 0.002; levels such as the peak-to-peak 40
    // do not scale with dt.
    EXPECT_FLOAT_EQ(m[measureFirstCrossingTime], 0.002f);
    EXPECT_FLOAT_EQ(m[measureFrequency], 500.0f);
    EXPECT_FLOAT_EQ(m[measurePeakToPeak], 40.0f);
    // The trace never rises again: the period is counted to its end.
    EXPECT_FLOAT_EQ(m[measurePositiveWidth], 0.002f);
    // From the rise at index 2 to the end are 4 samples, of which 2 are high, leaving 2 low ones.
    EXPECT_FLOAT_EQ(m[measureNegativeWidth], 0.002f);
}

TEST(PowerMeasurements, ConstantAndSingleSampleTraces)
{
    for (const std::vector<float>& trace : {std::vector<float>{-30, -30, -30, -30}, std::vector<float>{-30}}) {
        PowerMeasurementBlock m;
        // Filled with a number, not NaN, so the NaN slots below prove that the computation clears
        // values it cannot derive from a trace without edges.
        m.fill(1.0f);
        computePowerMeasurements(&m, trace, 0.5f);
        EXPECT_FLOAT_EQ(m[measureMean], -30.0f);
        EXPECT_FLOAT_EQ(m[measureRms], 30.0f);
        EXPECT_FLOAT_EQ(m[measureMinimum], -30.0f);
        EXPECT_FLOAT_EQ(m[measureMaximum], -30.0f);
        EXPECT_FLOAT_EQ(m[measurePeakToPeak], 0.0f);
        for (size_t slot : {0, 1, 3, 4, 5, 6, 7, 8, 20, 22})
            EXPECT_TRUE(std::isnan(m[slot])) << slot << " of " << trace.size();
        EXPECT_FLOAT_EQ(m[2], 1.0f);
    }
}

TEST(PowerMeasurements, WritesNothingWithoutDtSamplesOrTarget)
{
    PowerMeasurementBlock m;
    // NaN would not do as the fill here, since it never compares equal to itself.
    m.fill(1.0f);
    const std::vector<float> trace{0, 10, 0};
    computePowerMeasurements(&m, trace, 0.0f);
    computePowerMeasurements(&m, trace, -1.0f);
    // A NaN dt is neither above nor below zero, so a guard written as dt <= 0 would let it
    // through.
    computePowerMeasurements(&m, trace, nan);
    computePowerMeasurements(&m, {}, 1.0f);
    computePowerMeasurements(nullptr, trace, 1.0f);
    for (float v : m)
        EXPECT_EQ(v, 1.0f);
}

TEST(PowerMeasurements, FillTheStatesBlockAndChannel)
{
    AppState state;
    const std::vector<float> trace{0, 0, 10, 10};
    EXPECT_TRUE(state.liveChannel.appendTrace(trace));
    EXPECT_TRUE(state.liveChannel.dirty);
    EXPECT_FALSE(state.liveChannel.appendRollingSamples({}));
    EXPECT_TRUE(state.liveChannel.appendRollingSamples(trace));
    // Stops the test on failure, because the lines below read history[0] and back(), which need an
    // entry.
    ASSERT_EQ(state.liveChannel.history.size(), 1u);
    EXPECT_EQ(state.liveChannel.history[0], trace);
    EXPECT_EQ(state.liveChannel.rollingHistory, trace);
    computePowerMeasurements(&state.powerMeasurements, state.liveChannel.history.back(), 1.0f);
    EXPECT_FLOAT_EQ(state.powerMeasurements[measureMean], 5.0f);
}

} // namespace
