/*
 * Checks the step that turns recorded sweeps into traces, cursor readings and heat map uploads,
 * all kept in one AppState. feed() appends a sweep to a band, updateTraces() computes the traces
 * of the shown bands and passes marked heat maps to a target, and sampleCursors() reads those
 * traces into a single block of cursor values. The order matters: cursors can only be sampled from
 * traces that have already been computed. A null target leaves out the heat maps and still
 * computes the traces.
 */
#include "ui/views/spectrum/SpectrumComputation.h"
#include "state/AppState.h"
#include "ui/views/cursors/TraceCursors.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Records what the computation hands to the textures.
class RecordingHeatMapTarget : public HeatMapTarget {
public:
    // The pair -1, -1 is a size that no real upload has, so one list can hold both kinds of call
    // in the order they came.
    void blank(const HeatMapTexels&) override { calls.push_back({-1, -1}); }
    void upload(const HeatMapTexels&, int32_t columns, int32_t rows) override { calls.push_back({columns, rows}); }

    std::vector<std::pair<int32_t, int32_t>> calls;
};

class SpectrumComputationTest : public ::testing::Test {
protected:
    // Refers to the band inside the shared state, so a test that changes it changes what the
    // computation sees next.
    SpectrumBandData& band(BandSlot slot) { return state->bands[slotIndex(slot)]; }

    // One sweep whose level at point j is base + j.
    void feed(BandSlot slot, float base)
    {
        SpectrumBandData& data = band(slot);
        std::vector<float> sweep(static_cast<size_t>(data.points()));
        for (size_t j = 0; j < sweep.size(); ++j)
            sweep[j] = base + static_cast<float>(j);
        data.appendSweep(sweep, 0);
        // The sweep covers the band's full width, so the count is set to all of its points.
        data.pointCount = data.points();
    }

    // The block is indexed first by the pair of a trace kind, then by cursor 0 or 1. height()
    // reads the matching pair of plot heights.
    float value(TraceKind kind, size_t cursor) const
    {
        return state->cursorValues[CursorReadout::levelPair(kind)][cursor];
    }
    float height(TraceKind kind, size_t cursor) const
    {
        return state->cursorValues[CursorReadout::heightPair(kind)][cursor];
    }

    std::unique_ptr<AppState> state = std::make_unique<AppState>();
    SpectrumComputation computation;
};

TEST_F(SpectrumComputationTest, CursorsSampleA256PointTrace)
{
    for (BandSlot slot : SpectrumComputation::passOrder)
        computation.setShows(slot, slot == BandSlot::Ghz2p4);
    feed(BandSlot::Ghz2p4, -200.0f); // point j at -200 + j
    computation.updateTraces(*state, nullptr);
    state->cursors.cursorsOn = 1;
    // Positions are fractions of the trace width, spread over 255 intervals: 1.0 is point 255 and
    // 0.5 is 127.5. The stored index is rounded down to 127, while the level is interpolated
    // between -73 and -72.
    state->cursors.positions[0] = 1.0f;
    state->cursors.positions[1] = 0.5f;
    state->amplitudeBottom = -100.0f;
    state->amplitudeTop = 0.0f;
    computation.sampleCursors(*state, 200.0f);

    EXPECT_EQ(state->cursorSampleCount, 256);
    EXPECT_EQ(state->cursorSampleIndex[0], 255);
    EXPECT_EQ(state->cursorSampleIndex[1], 127);
    // After a single sweep the holds, the decay and the average have nothing older to differ from,
    // so all five traces give the same level.
    for (TraceKind kind :
         {TraceKind::Raw, TraceKind::Decay, TraceKind::MaxHold, TraceKind::MinHold, TraceKind::Average}) {
        EXPECT_EQ(value(kind, 0), 55.0f) << "point 255";
        EXPECT_EQ(value(kind, 1), -72.5f) << "the mean of points 127 and 128";
        EXPECT_EQ(height(kind, 0), 310.0f) << "55 dBm, 2 points per dB above -100";
        EXPECT_EQ(height(kind, 1), 55.0f);
    }
    EXPECT_EQ(state->cursorValues[CursorReadout::positionPair][0], 255.0f);
    EXPECT_EQ(state->cursorValues[CursorReadout::positionPair][1], 127.5f);

    // Positions outside 0 to 1 are held to the first and last point, so no index leaves the trace.
    state->cursors.positions[0] = -0.5f;
    state->cursors.positions[1] = 1.5f;
    computation.sampleCursors(*state, 200.0f);
    EXPECT_EQ(state->cursorSampleIndex[0], 0);
    EXPECT_EQ(value(TraceKind::Raw, 0), -200.0f);
    EXPECT_EQ(state->cursorSampleIndex[1], 255);
    EXPECT_EQ(value(TraceKind::Raw, 1), 55.0f);
}

TEST_F(SpectrumComputationTest, CursorsOffOrTooFewPointsLeaveTheBlock)
{
    feed(BandSlot::Ghz2p4, -50.0f);
    computation.updateTraces(*state, nullptr);
    // The 9 is a marker that no sampling of these bands would write, so finding it again proves
    // that the block was left alone.
    state->cursorSampleCount = 9;
    state->cursors.cursorsOn = 0;
    computation.sampleCursors(*state, 100.0f);
    EXPECT_EQ(state->cursorSampleCount, 9);
    state->cursors.cursorsOn = 1;
    state->cursors.verticalSelected = 0;
    computation.sampleCursors(*state, 100.0f);
    EXPECT_EQ(state->cursorSampleCount, 9);
    // Vertical cursors are switched back on first, so that the point count of 1 is the only thing
    // left to stop the sampling.
    state->cursors.verticalSelected = 1;
    band(BandSlot::Ghz2p4).tracePointCount = 1;
    computation.sampleCursors(*state, 100.0f);
    EXPECT_EQ(state->cursorSampleCount, 9);
}

TEST_F(SpectrumComputationTest, ShownBandsInPassOrderAndTheLastWins)
{
    for (BandSlot slot : {BandSlot::SubGhz, BandSlot::Ghz2p4, BandSlot::Ghz5, BandSlot::Ghz6})
        feed(slot, -90.0f);
    computation.setShows(BandSlot::Ghz5, false);
    computation.updateTraces(*state, nullptr);
    EXPECT_EQ(band(BandSlot::Ghz5).tracePointCount, 0) << "a hidden band is not computed";
    EXPECT_TRUE(band(BandSlot::Ghz5).tracesStale);
    EXPECT_EQ(band(BandSlot::Ghz6).tracePointCount, 768);
    EXPECT_EQ(band(BandSlot::SubGhz).tracePointCount, 256);

    state->cursors.cursorsOn = 1;
    // Each shown band writes the same block, so the last one in pass order remains. Hiding sub-GHz
    // then uncovers the 768 points of 6 GHz without a new updateTraces(), because the traces stay
    // in their band.
    computation.sampleCursors(*state, 100.0f);
    EXPECT_EQ(state->cursorSampleCount, 256) << "sub-GHz comes after 6 GHz";
    computation.setShows(BandSlot::SubGhz, false);
    computation.sampleCursors(*state, 100.0f);
    EXPECT_EQ(state->cursorSampleCount, 768);
}

TEST_F(SpectrumComputationTest, HeatMapsGoToTheTargetOnlyWhenMarked)
{
    for (BandSlot slot : SpectrumComputation::passOrder)
        computation.setShows(slot, slot == BandSlot::Ghz2p4 || slot == BandSlot::Ghz6);
    SpectrumBandData& wide = band(BandSlot::Ghz6);
    wide.heatMapColumns = 768;
    wide.heatMapRows = 256;
    wide.heatMapCounts.assign(768 * 256, 1);

    // The rebuild mark must outlast a call without a target; otherwise the grid would never reach
    // the textures once they exist.
    computation.updateTraces(*state, nullptr);
    EXPECT_TRUE(wide.heatMapRebuild) << "without textures the heat map waits";

    RecordingHeatMapTarget target;
    computation.updateTraces(*state, &target);
    EXPECT_EQ(target.calls, (std::vector<std::pair<int32_t, int32_t>>{{-1, -1}, {768, 256}}))
        << "the empty 2.4 GHz grid blanks, then the 6 GHz grid uploads";
    EXPECT_FALSE(wide.heatMapRebuild);

    target.calls.clear();
    computation.updateTraces(*state, &target);
    EXPECT_TRUE(target.calls.empty());

    // One row over the 256 that fitted before. The mark is cleared although nothing is uploaded,
    // so the same oversized grid is not tried again on each update.
    wide.heatMapRows = 257;
    wide.heatMapCounts.assign(768 * 257, 1);
    wide.heatMapRebuild = true;
    computation.updateTraces(*state, &target);
    EXPECT_TRUE(target.calls.empty()) << "a grid taller than the textures is skipped";
    EXPECT_FALSE(wide.heatMapRebuild);
}

} // namespace
