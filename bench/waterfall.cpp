// The waterfall's hot path: a rebuild after one more 768-point sweep on a
// 500-row window (60 s on a 1000-pixel layer, 120 ms rows, sweeps every
// 100 ms), a rebuild of eight 16384-row textures filled to capacity, and
// the rebuild of the longest view over what a replay step keeps of it.
#include "state/SweepHistory.h"
#include "ui/views/ColorMap.h"
#include "ui/views/WaterfallTexels.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Uploads cost nothing here: the textures are the renderer's.
struct DiscardingTarget : WaterfallTarget {
    void upload(uint32_t, const uint32_t* texels, int32_t, int32_t) override { benchmark::DoNotOptimize(texels); }
    void setExtent(uint32_t, waterfall::Extent) override {}
};

std::vector<float> sweepAt(int64_t i)
{
    std::vector<float> levels(768);
    for (size_t p = 0; p < levels.size(); ++p)
        levels[p] = -90.0f + 50.0f * std::abs(std::sin(0.01f * static_cast<float>(p) + 0.05f * static_cast<float>(i)));
    return levels;
}

void rebuild(benchmark::State& state, int64_t periodMs, int64_t rows, int64_t records, int64_t spacingMs = 100)
{
    // Full at records sweeps: each new one drops the oldest.
    SweepHistory sweeps(768, static_cast<int32_t>(records));
    for (int64_t i = 0; i < records; ++i)
        sweeps.append(sweepAt(i), i * spacingMs);
    WaterfallTexels texels(16384);
    const ColorMap colours = ColorMap::waterfallRamp(ColorMap::RAINBOW, 256);
    const waterfall::Levels levels(-37.0f, -85.0f);
    DiscardingTarget target;
    WaterfallPaint paint;
    paint.sweeps = &sweeps;
    paint.points = 768;
    paint.pointLimit = 767;
    paint.sweepIntervalSeconds = 0.1f;
    paint.rowPeriodMs = periodMs;
    paint.window = {0, rows};
    const std::vector<float> extra = sweepAt(records);
    for (auto _ : state) {
        sweeps.append(extra, sweeps.timeMs(sweeps.size() - 1));
        benchmark::DoNotOptimize(texels.paint(paint, levels, colours, target));
    }
}

void BM_WaterfallRowOn500Rows(benchmark::State& state)
{
    rebuild(state, 120, 500, 600);
}
BENCHMARK(BM_WaterfallRowOn500Rows)->Unit(benchmark::kMicrosecond);

// Eight textures of 16384 rows at 50 ms: three hours of sweeps.
void BM_WaterfallFullRebuild(benchmark::State& state)
{
    rebuild(state, 50, 131072, 65536);
}
BENCHMARK(BM_WaterfallFullRebuild)->Unit(benchmark::kMillisecond);

// The longest view (3 h) on a 1000-pixel layer, 21.6 s rows: a day's
// history at 11.2 sweeps a second (121,320 sweeps, what a replay step kept
// before), and the 4096 rows of the replay's grid plus its newest 512
// sweeps (what it keeps now).
void BM_WaterfallThreeHourView(benchmark::State& state)
{
    const int64_t records = state.range(0);
    rebuild(state, 21'600, 500, records, 10'800'000 / records);
}
BENCHMARK(BM_WaterfallThreeHourView)->Arg(121'320)->Arg(4608)->Unit(benchmark::kMillisecond);

} // namespace
