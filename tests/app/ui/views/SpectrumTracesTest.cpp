/*
 * Feeds made-up sweeps to one band of 256 points and checks the traces and peak lists that
 * updateBandTraces derives from them. A feed appends the sweep, sets the point count and computes,
 * in that order. The band keeps its history and traces between feeds, so an expected level depends
 * on the sequence before it. The last test calls findPeaks directly on small arrays.
 */
#include "ui/views/spectrum/SpectrumTraces.h"
#include "state/SpectrumBandData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// A 256-point band fed one sweep at a time, its traces computed after each.
class SpectrumTracesTest : public ::testing::Test {
protected:
    void feed(const std::vector<float>& sweep, int32_t pointCount = 256)
    {
        // Times run 0, 1, 2 and so on, the number of sweeps held before this one; the windows
        // count records by sweepSeconds, not by these times.
        band.appendSweep(sweep, static_cast<int64_t>(band.sweeps.size()));
        band.pointCount = pointCount;
        updateBandTraces(band, windows);
    }

    static std::vector<float> flat(float level) { return std::vector<float>(256, level); }

    float at(TraceKind kind, size_t j) const { return band.trace(kind)[j]; }

    SpectrumBandData band{256};
    TraceWindows windows;
};

TEST_F(SpectrumTracesTest, FirstSweepSeedsEveryTraceAndItsPeaks)
{
    std::vector<float> sweep = flat(-80.0f);
    const std::pair<size_t, float> highs[] = {{3, -20.0f},  {100, -25.0f}, {200, -30.0f},
                                              {50, -35.0f}, {7, -40.0f},   {8, -45.0f}};
    for (auto [j, level] : highs)
        sweep[j] = level;
    feed(sweep);
    EXPECT_EQ(band.tracePointCount, 256);
    EXPECT_FALSE(band.tracesStale);
    EXPECT_TRUE(band.tracesNeedRedraw);
    for (int32_t k = 0; k < SpectrumBandData::traceCount; ++k) {
        const TraceKind kind = static_cast<TraceKind>(k);
        EXPECT_TRUE(std::equal(sweep.begin(), sweep.end(), band.trace(kind))) << k;
        for (size_t p = 0; p < 5; ++p) {
            EXPECT_EQ(band.tracePeaks[k][p].index, static_cast<int32_t>(highs[p].first)) << k << " " << p;
            EXPECT_EQ(band.tracePeaks[k][p].level, highs[p].second);
        }
    }
}

TEST_F(SpectrumTracesTest, DecayHoldsTheLastTenSweepsThenSinksTwoDecibelsAComputation)
{
    std::vector<float> quiet = flat(-80.0f);
    std::vector<float> peak = quiet;
    peak[7] = -20.0f;
    // Sweeps 0 to 4 are quiet, so the peak is sweep 5: the last ten are 5 to 14 at sweep 14, and 6
    // to 15 at sweep 15, the first without it.
    for (int i = 0; i < 5; ++i)
        feed(quiet);
    feed(peak); // sweep 5
    for (int newest = 6; newest <= 14; ++newest) {
        feed(quiet);
        EXPECT_EQ(at(TraceKind::Decay, 7), -20.0f) << "the peak is among the last ten at sweep " << newest;
    }
    for (int newest = 15; newest <= 18; ++newest) {
        feed(quiet);
        EXPECT_EQ(at(TraceKind::Decay, 7), -20.0f - 2.0f * static_cast<float>(newest - 14)) << newest;
    }
    EXPECT_EQ(at(TraceKind::Decay, 8), -80.0f) << "a point never falls below the window's maximum";
    EXPECT_EQ(at(TraceKind::MaxHold, 7), -20.0f) << "holds are not shortened by time";
    EXPECT_EQ(at(TraceKind::MinHold, 7), -80.0f);
}

TEST_F(SpectrumTracesTest, DecayIsTheMaximumOfTheWindowOverRandomSweeps)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<float> level(-90.0f, -10.0f);
    std::vector<std::vector<float>> fed;
    for (int i = 0; i < 40; ++i) {
        std::vector<float> sweep(256);
        for (float& v : sweep)
            v = level(random);
        fed.push_back(sweep);
        feed(sweep);
        const size_t first = fed.size() > 10 ? fed.size() - 10 : 0;
        for (size_t j = 0; j < 256; j += 17) {
            float windowMax = -1000.0f;
            for (size_t r = first; r < fed.size(); ++r)
                windowMax = std::max(windowMax, fed[r][j]);
            // A lower bound, not an equality: once a high level leaves the window the trace sinks
            // by 2 dB a computation and may still stand above the maximum.
            EXPECT_GE(at(TraceKind::Decay, j), windowMax) << i << " " << j;
        }
    }
}

TEST_F(SpectrumTracesTest, HoldShorterThanASweepFreezesTheDecay)
{
    // Half of a 0.1 s sweep, so no whole record fits: the decay stays at its seed of -50, neither
    // rising to -20 nor sinking towards -90, while Raw follows the newest sweep.
    windows.holdSeconds = 0.05f;
    feed(flat(-50.0f));
    feed(flat(-20.0f));
    feed(flat(-90.0f));
    EXPECT_EQ(at(TraceKind::Decay, 0), -50.0f);
    EXPECT_EQ(at(TraceKind::Raw, 0), -90.0f);
}

TEST_F(SpectrumTracesTest, AverageSpansItsWindowOrEveryRecordWhenFewer)
{
    windows.averageSeconds = 0.25f; // two sweeps at 0.1 s
    // Whole sweeps that fit: 0.25 / 0.1 is 2.5, which gives 2. The result is capped at the records
    // held, and a zero interval, a negative window or a NaN one gives all of them.
    EXPECT_EQ(windowRecords(0.25f, 0.1f, 100), 2U);
    EXPECT_EQ(windowRecords(1.0f, 0.1f, 100), 10U);
    EXPECT_EQ(windowRecords(1.0f, 0.1f, 4), 4U);
    EXPECT_EQ(windowRecords(1.0f, 0.0f, 4), 4U);
    EXPECT_EQ(windowRecords(-1.0f, 0.1f, 4), 4U);
    EXPECT_EQ(windowRecords(nan, 0.1f, 4), 4U);
    feed(flat(-60.0f));
    feed(flat(-40.0f));
    // The mean is taken on the decibel figures themselves: (-60 - 40) / 2. The third sweep pushes
    // -60 out, leaving (-40 - 20) / 2 = -30.
    EXPECT_EQ(at(TraceKind::Average, 0), -50.0f);
    feed(flat(-20.0f));
    EXPECT_EQ(at(TraceKind::Average, 0), -30.0f);

    windows.averageSeconds = 1.0f;
    EXPECT_EQ(windowRecords(windows.averageSeconds, windows.sweepSeconds, band.sweeps.size()), 3U);
    feed(flat(-80.0f));
    EXPECT_EQ(at(TraceKind::Average, 0), -50.0f) << "the mean of all four records";

    windows.averageSeconds = 0.1f;
    feed(flat(-10.0f));
    EXPECT_EQ(at(TraceKind::Average, 0), -10.0f) << "one record is the newest sweep";
}

TEST_F(SpectrumTracesTest, PointCountsBoundTheWork)
{
    std::vector<float> sweep = flat(-70.0f);
    feed(sweep, -1);
    EXPECT_EQ(band.tracePointCount, 256) << "a negative count is the capacity";

    sweep.assign(256, -30.0f);
    feed(sweep, 100);
    EXPECT_EQ(band.tracePointCount, 100);
    EXPECT_EQ(at(TraceKind::Raw, 99), -30.0f);
    EXPECT_EQ(at(TraceKind::Raw, 100), -70.0f) << "points beyond the count keep their values";
    EXPECT_EQ(at(TraceKind::MaxHold, 100), -70.0f);

    // With no points no trace value is written, so even point 0 keeps -30, yet the peak lists are
    // emptied.
    feed(flat(-90.0f), 0);
    EXPECT_EQ(band.tracePointCount, 0);
    EXPECT_EQ(at(TraceKind::Raw, 0), -30.0f);
    EXPECT_EQ(at(TraceKind::MaxHold, 0), -30.0f);
    EXPECT_TRUE(band.tracePeaks[0][0].empty());

    // Coming back from no points starts the traces afresh; otherwise point 0 would keep -30 in
    // MaxHold and -70 in MinHold.
    feed(flat(-55.0f), 256);
    for (int32_t k = 0; k < SpectrumBandData::traceCount; ++k)
        EXPECT_EQ(band.trace(static_cast<TraceKind>(k))[0], -55.0f) << "re-seeded, trace " << k;
}

TEST_F(SpectrumTracesTest, EmptyHistoryKeepsTheTracesAndMarksThePeaksUpdated)
{
    feed(flat(-45.0f));
    band.tracesNeedRedraw = false;
    band.sweeps.clear();
    band.tracesStale = true;
    updateBandTraces(band, windows);
    EXPECT_EQ(band.tracePointCount, 0);
    EXPECT_FALSE(band.tracesStale);
    EXPECT_TRUE(band.tracesNeedRedraw);
    EXPECT_EQ(at(TraceKind::Raw, 5), -45.0f);
    // The flat sweep's peak stays, at point 0 because ties go to the lowest index; a pointCount of
    // zero with sweeps present empties the list instead.
    EXPECT_EQ(band.tracePeaks[0][0].index, 0);

    band.tracesNeedRedraw = false;
    updateBandTraces(band, windows);
    EXPECT_FALSE(band.tracesNeedRedraw) << "nothing is computed while the sweeps are unchanged";
}

TEST_F(SpectrumTracesTest, NanLevelsNeverReplaceAndStoredNanIsNeverReplaced)
{
    // Point 1 starts as NaN and later gets a number; point 0 starts as a number and later gets
    // NaN. Ordered comparisons with NaN are false, and neither hold changes in either case.
    std::vector<float> sweep = flat(-60.0f);
    sweep[1] = nan;
    feed(sweep);
    std::vector<float> next = flat(-60.0f);
    next[0] = nan;
    next[1] = -10.0f;
    feed(next);
    EXPECT_EQ(at(TraceKind::MaxHold, 0), -60.0f);
    EXPECT_EQ(at(TraceKind::MinHold, 0), -60.0f);
    EXPECT_EQ(at(TraceKind::Decay, 0), -60.0f) << "the decay rises back to the window's real maximum";
    EXPECT_TRUE(std::isnan(at(TraceKind::MaxHold, 1)));
    EXPECT_TRUE(std::isnan(at(TraceKind::MinHold, 1)));
    EXPECT_TRUE(std::isnan(at(TraceKind::Raw, 0)));
}

TEST_F(SpectrumTracesTest, PeakListsFollowTheTraceOrder)
{
    std::vector<float> sweep = flat(-80.0f);
    sweep[10] = -20.0f;
    feed(sweep);
    sweep = flat(-80.0f);
    // Against -20 then -90 at point 10, this loses MaxHold by 8 dB but wins Average by 1 dB, so
    // the two lists must differ.
    sweep[20] = -28.0f;
    sweep[10] = -90.0f;
    feed(sweep);
    const auto top = [&](TraceKind kind) { return band.tracePeaks[static_cast<size_t>(kind)][0].index; };
    EXPECT_EQ(top(TraceKind::Raw), 20);
    EXPECT_EQ(top(TraceKind::MaxHold), 10);
    EXPECT_EQ(band.tracePeaks[static_cast<size_t>(TraceKind::MaxHold)][1].index, 20);
    // -80 everywhere but -90 at point 10: the first five points rank.
    for (int32_t p = 0; p < 5; ++p)
        EXPECT_EQ(band.tracePeaks[static_cast<size_t>(TraceKind::MinHold)][p].index, p);
    EXPECT_EQ(band.tracePeaks[static_cast<size_t>(TraceKind::Average)][0].index, 20)
        << "-54 against (-20 - 90) / 2 at 10";
}

// One input for findPeaks with the ranking it must give; expected needs at least peakCount
// entries, as the check indexes it up to there.
struct PeakCase {
    std::vector<float> values;
    unsigned peakCount;
    std::vector<std::pair<int32_t, float>> expected; // NaN levels compare by index only
};

TEST(FindPeaksTest, RankingTiesAndNans)
{
    // Ties go to the lower index. A NaN neither passes an earlier number nor is passed by a later
    // one: {1, nan, 0} keeps its order, and {nan, 1, 2} leaves NaN first and then ranks 2 before
    // 1. Ranks with no value left get index -1 and a NaN level.
    const PeakCase cases[] = {
        {{1, 5, 5, 3, 5}, 5, {{1, 5}, {2, 5}, {4, 5}, {3, 3}, {0, 1}}},
        {{2, 2, 2, 2, 2, 2, 2}, 5, {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}}},
        {{nan, 1, 2}, 5, {{0, nan}, {2, 2}, {1, 1}, {-1, nan}, {-1, nan}}},
        {{1, nan, 0}, 3, {{0, 1}, {1, nan}, {2, 0}}},
        {{4, 9, 1, 7}, 2, {{1, 9}, {3, 7}}},
        {{}, 5, {{-1, nan}, {-1, nan}, {-1, nan}, {-1, nan}, {-1, nan}}},
    };
    for (const PeakCase& c : cases) {
        // No case expects index 99, so an entry that findPeaks leaves unwritten fails the check.
        std::vector<PeakMarker> peaks(c.peakCount, PeakMarker{99, 1.0f});
        findPeaks(c.values.data(), static_cast<int>(c.values.size()), peaks.data(), c.peakCount);
        for (size_t k = 0; k < c.peakCount; ++k) {
            EXPECT_EQ(peaks[k].index, c.expected[k].first) << "case of " << c.values.size() << " values, entry " << k;
            if (std::isnan(c.expected[k].second))
                EXPECT_TRUE(std::isnan(peaks[k].level)) << k;
            else
                EXPECT_EQ(peaks[k].level, c.expected[k].second) << k;
        }
    }
}

} // namespace
