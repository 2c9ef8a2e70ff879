/*
 * Checks, as plain numbers, how power samples become trace vertices, how older traces fade out and
 * what the cursors read. Vertices are flat lists of x, y pairs. A channel's raw histories are
 * filled first, processTraces() derives the vertex lists from them, and fadeTraces() followed by
 * dropFaded() then works on the stored traces. Nothing is drawn.
 */
#include "ui/views/power/PowerTrace.h"
#include "state/PowerChannel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// A repeatable wave between -35 and -25, so no test depends on random input.
std::vector<float> levels(size_t n)
{
    std::vector<float> v;
    for (size_t i = 0; i < n; ++i)
        v.push_back(-30.0f + 5.0f * std::sin(0.3f * static_cast<float>(i)));
    return v;
}

TEST(PowerTrace, VertexCountsAndShapes)
{
    // Up to 400 samples, each segment is cut into four: 399 x 4 + 1 = 1597 vertices. One sample
    // more and the samples are used as they are, one vertex each.
    EXPECT_EQ(power::traceVertices(levels(400), 800.0f).size(), 2u * 1597u);
    const std::vector<float> raw = power::traceVertices(levels(401), 800.0f);
    ASSERT_EQ(raw.size(), 2u * 401u);
    EXPECT_FLOAT_EQ(raw[2 * 400], 800.0f);
    // A single sample has no segment to draw.
    EXPECT_TRUE(power::traceVertices(levels(1), 800.0f).empty());

    // Two samples: five vertices on the straight line.
    const std::vector<float> two = power::traceVertices({-40.0f, -20.0f}, 100.0f);
    ASSERT_EQ(two.size(), 10u);
    for (size_t j = 0; j < 5; ++j) {
        EXPECT_FLOAT_EQ(two[2 * j], 25.0f * static_cast<float>(j));
        EXPECT_FLOAT_EQ(two[2 * j + 1], -40.0f + 5.0f * static_cast<float>(j));
    }
    // A step: no rising segment leaves its ends' span by more than 10 % of
    // its rise; a segment with equal ends stays cubic.
    const std::vector<float> step = power::traceVertices({-40.0f, -40.0f, -20.0f, -20.0f}, 3.0f);
    // Three segments of four steps and the end point make 13 vertices. Vertices 4 to 7 belong to
    // the rising segment, whose rise of 20 allows 2 beyond either end.
    ASSERT_EQ(step.size(), 2u * 13u);
    for (size_t j = 4; j < 8; ++j) {
        EXPECT_GE(step[2 * j + 1], -42.0f) << j;
        EXPECT_LE(step[2 * j + 1], -18.0f) << j;
    }
    EXPECT_LT(step[2 * 2 + 1], -40.0f) << "the flat first segment keeps its dip";
    EXPECT_FLOAT_EQ(step[2 * 12 + 1], -20.0f);
}

TEST(PowerTrace, ProcessingRollingAndPersistence)
{
    PowerChannel channel;
    channel.appendRollingSamples(levels(100));
    power::processTraces(channel, true, 240, 239.0f);
    ASSERT_EQ(channel.processedRollingHistory.size(), 200u);
    EXPECT_FALSE(channel.dirty);
    // The draw: 100 samples of 240 take the right 99/239 of the width.
    const std::vector<float> drawn = power::rollingVertices(channel.processedRollingHistory, 240, 239.0f);
    ASSERT_EQ(drawn.size(), 200u);
    // 240 samples span 239 units, one unit apart, so 100 samples ending at 239 begin at 239 - 99 =
    // 140.
    EXPECT_FLOAT_EQ(drawn[0], 140.0f);
    EXPECT_FLOAT_EQ(drawn[198], 239.0f);
    EXPECT_EQ(drawn[199], channel.rollingHistory.back());

    // The history is replaced directly, so dirty is set by hand; the earlier 200 floats must then
    // be gone rather than left standing.
    channel.rollingHistory.assign(1, -30.0f);
    channel.dirty = true;
    power::processTraces(channel, true, 240, 239.0f);
    EXPECT_TRUE(channel.processedRollingHistory.empty());

    channel.appendTrace(levels(400));
    channel.appendTrace(levels(401));
    power::processTraces(channel, false, 240, 800.0f);
    ASSERT_EQ(channel.processedHistory.size(), 2u);
    EXPECT_EQ(channel.processedHistory[0].size(), 2u * 1597u);
    EXPECT_EQ(channel.alpha, (std::vector<float>{1.0f, 1.0f}));
}

TEST(PowerTrace, FadingAndErasing)
{
    EXPECT_EQ(power::fadeStep(0.5f, 2.0f, 1), 0.0f) << "a single trace never fades";
    // The elapsed time as a share of the persistence: 0.5 / 2.0 takes a quarter off the alpha.
    EXPECT_FLOAT_EQ(power::fadeStep(0.5f, 2.0f, 3), 0.25f);
    EXPECT_FLOAT_EQ(power::fadeStep(0.05f, 0.01f, 2), 0.05f / (0.1f + 1e-5f)) << "the minimum of 1 x 0.1 s";

    // A frame for the fade alone once the trace is late, and not before the
    // bounded rate allows; a period that is not a number never holds it.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // With a period of 0.1, a trace 0.10 old is not late but one 0.16 old is, and then 0.02 since
    // the last frame is too soon while 0.06 is enough. The rows with a huge period show that the
    // wait is capped between 1.40 and 1.60.
    const struct {
        float sinceTrace, sinceDrawn, period;
        bool due;
    } steps[] = {
        {0.10f, 0.10f, 0.1f, false}, {0.16f, 0.02f, 0.1f, false}, {0.16f, 0.06f, 0.1f, true},
        {0.06f, 0.06f, nan, true},   {1.40f, 0.50f, 1e9f, false}, {1.60f, 0.50f, 1e9f, true},
    };
    for (const auto& s : steps)
        EXPECT_EQ(power::fadeStepDue(s.sinceTrace, s.sinceDrawn, s.period), s.due)
            << s.sinceTrace << " s after the trace, " << s.sinceDrawn << " s after the frame, period " << s.period;

    PowerChannel channel;
    for (int i = 0; i < 3; ++i)
        channel.appendTrace(levels(10));
    power::processTraces(channel, false, 240, 100.0f);
    // The two older traces go from 1 to 0.4 to -0.2, so the second call still draws them and the
    // third finds them faded. The newest keeps 1.
    const float step = 0.6f;
    power::Fade fade = power::fadeTraces(channel, step);
    ASSERT_EQ(fade.draws.size(), 3u);
    EXPECT_EQ(fade.faded, 0u);
    EXPECT_FLOAT_EQ(channel.alpha[0], 0.4f);
    EXPECT_FLOAT_EQ(channel.alpha[2], 1.0f);
    fade = power::fadeTraces(channel, step);
    EXPECT_EQ(fade.draws.size(), 3u);
    fade = power::fadeTraces(channel, step);
    ASSERT_EQ(fade.faded, 2u) << "both older traces are at or below 0 at the start of this draw";
    ASSERT_EQ(fade.draws.size(), 1u);
    // The number indexes the history before anything is dropped, so the draws must be used before
    // dropFaded() shifts the traces.
    EXPECT_EQ(fade.draws[0].trace, 2u);
    power::dropFaded(channel, fade.faded);
    // History, vertices and alpha are parallel lists and have to shrink together.
    EXPECT_EQ(channel.history.size(), 1u);
    EXPECT_EQ(channel.processedHistory.size(), 1u);
    EXPECT_EQ(channel.alpha, std::vector<float>{1.0f});
}

TEST(PowerTrace, CursorsReadTheDrawnSampleWithTheOffsetInDb)
{
    const power::LevelMapping mapping = power::levelMapping(400.0f, -40.0f, 0.0f, 3.0f);
    // 400 units over 40 dB make 10 per dB: 20 dB above the bottom is 200, and the offset of 3 dB
    // adds 30.
    EXPECT_FLOAT_EQ(mapping.y(-20.0f), 230.0f);
    EXPECT_FLOAT_EQ(mapping.offsetY(), 30.0f);

    // A rolling buffer still filling: 10 samples on the right of 240.
    std::vector<float> processed;
    for (int i = 0; i < 10; ++i) {
        processed.push_back(0.0f);
        processed.push_back(-30.0f + static_cast<float>(i));
    }
    const std::vector<float> drawn = power::rollingVertices(processed, 240, 239.0f);
    power::CursorReading reading;
    ASSERT_TRUE(power::readCursors(reading, drawn, {236.0f / 239.0f, 0.1f}, 239.0f, 1.0f, 0.0f, mapping));
    EXPECT_EQ(reading.sample[0], 6) << "the sample drawn under the cursor";
    // Ten samples end at 239, so x = 236 is sample 6 with -30 + 6 = -24. The reading adds the
    // offset itself, whereas the height gets it from the mapping.
    EXPECT_FLOAT_EQ(reading.level[0], -24.0f + 3.0f);
    EXPECT_FLOAT_EQ(reading.height[0], mapping.y(-24.0f));
    EXPECT_EQ(reading.sample[1], 0) << "left of the trace: its first sample";
    EXPECT_EQ(reading.count, 10);

    // A preview at twice the time scale halves the trace about the centre.
    const std::vector<float> full{0.0f, -30.0f, 100.0f, -10.0f};
    ASSERT_TRUE(power::readCursors(reading, full, {0.5f, 0.75f}, 100.0f, 0.5f, 0.0f, mapping));
    // Halved about the centre, the trace runs from 25 to 75. The cursor at 50 lies midway between
    // the two samples, so the level is interpolated to -20.
    EXPECT_FLOAT_EQ(reading.level[0], -20.0f + 3.0f);
    EXPECT_EQ(reading.sample[1], 1) << "three quarters is past the halved trace's end";
    // One vertex is too little to read from, and the call reports failure.
    EXPECT_FALSE(power::readCursors(reading, {1.0f, 2.0f}, {0.5f, 0.5f}, 100.0f, 1.0f, 0.0f, mapping));
}

} // namespace
