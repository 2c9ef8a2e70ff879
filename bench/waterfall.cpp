// The waterfall's hot path: a rebuild after one more 768-point sweep on a
// 500-row window (60 s on a 1000-pixel layer, 120 ms rows, sweeps every
// 100 ms), a rebuild of eight 16384-row textures filled to capacity, the
// rebuild of the longest view over what a replay step keeps of it, and the
// replay's steps through a day at that view.
#include "replay/ReplayStepSelection.h"
#include "state/SweepHistory.h"
#include "ui/views/common/ColorMap.h"
#include "ui/views/waterfall/WaterfallTexels.h"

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

// The waterfall of 768-point sweeps on 16384-row textures.
struct Painter {
    Painter(const SweepHistory& sweeps, float sweepIntervalSeconds, int64_t periodMs)
    {
        paint.sweeps = &sweeps;
        paint.points = 768;
        paint.pointLimit = 767;
        paint.sweepIntervalSeconds = sweepIntervalSeconds;
        paint.rowPeriodMs = periodMs;
    }
    bool run() { return texels.paint(paint, levels, colours, target); }

    WaterfallTexels texels{16384};
    const ColorMap colours = ColorMap::waterfallRamp(ColorMap::RAINBOW, 256);
    const waterfall::Levels levels{-37.0f, -85.0f};
    DiscardingTarget target;
    WaterfallPaint paint;
};

void rebuild(benchmark::State& state, int64_t periodMs, int64_t rows, int64_t records, int64_t spacingMs = 100)
{
    // Full at records sweeps: each new one drops the oldest.
    SweepHistory sweeps(768, static_cast<int32_t>(records));
    for (int64_t i = 0; i < records; ++i)
        sweeps.append(sweepAt(i), i * spacingMs);
    Painter painter(sweeps, 0.1f, periodMs);
    painter.paint.window = {0, rows};
    const std::vector<float> extra = sweepAt(records);
    for (auto _ : state) {
        sweeps.append(extra, sweeps.timeMs(sweeps.size() - 1));
        benchmark::DoNotOptimize(painter.run());
    }
}

void BM_WaterfallRowOn500Rows(benchmark::State& state) { rebuild(state, 120, 500, 600); }
BENCHMARK(BM_WaterfallRowOn500Rows)->Unit(benchmark::kMicrosecond);

// Eight textures of 16384 rows at 50 ms: three hours of sweeps.
void BM_WaterfallFullRebuild(benchmark::State& state) { rebuild(state, 50, 131072, 65536); }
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

// A day's replay at 1x on the longest view (3 h on a 1000-pixel layer):
// each step brings the sweep of its 100 ms (Sondu 6E's 11.2 a second), the
// band keeps what a step keeps (the newest 512 sweeps, older ones one per
// row of the step's grid, nothing before the window) and the waterfall
// rebuilds, its window moving on with the play position.
void BM_WaterfallThreeHourStep(benchmark::State& state)
{
    constexpr int64_t spanMs = 10'800'000;
    constexpr int64_t sweepMs = 89;
    constexpr int64_t rowPeriodMs = 21'600;
    SweepHistory sweeps(768, 0);
    int64_t display = 0;
    const auto keep = [&sweeps, &display] {
        const ReplayStepLimits limits = ReplayStepLimits::forWindow(display - spanMs, spanMs, 0);
        sweeps.dropOlderThan(display - spanMs - rowPeriodMs);
        sweeps.thinOlder(ReplayStepLimits::newestSweeps, limits.gridStartMs, limits.rowMs);
    };
    for (int64_t i = 0; display < 12 * 3'600'000; ++i) {
        display += sweepMs;
        sweeps.append(sweepAt(i), display);
        if (i % 4096 == 0)
            keep();
    }
    keep();
    Painter painter(sweeps, 0.089f, rowPeriodMs);
    int64_t i = 0;
    for (auto _ : state) {
        // The step's own work runs on the loader's thread: only the rebuild
        // is the main thread's.
        state.PauseTiming();
        display += sweepMs;
        sweeps.append(sweepAt(++i), display);
        keep();
        state.ResumeTiming();
        painter.paint.window = waterfall::window(display, spanMs, 0, rowPeriodMs);
        benchmark::DoNotOptimize(painter.run());
    }
    state.counters["sweeps"] = static_cast<double>(sweeps.size());
}
BENCHMARK(BM_WaterfallThreeHourStep)->Unit(benchmark::kMillisecond);

} // namespace
