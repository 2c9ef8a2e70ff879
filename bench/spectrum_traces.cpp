#include "state/AppState.h"
#include "ui/views/spectrum/SpectrumComputation.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

// Takes the texels and uploads nothing: the benchmark times the computation.
class DiscardingTarget : public HeatMapTarget {
public:
    void blank(const HeatMapTexels&) override {}
    void upload(const HeatMapTexels& texels, int32_t, int32_t) override { benchmark::DoNotOptimize(texels.bufferA()); }
};

// The largest band, 6 GHz with 768 points, as the replay loader leaves it:
// 255 sweeps of history and a 768 x 256 grid of hits from them.
std::unique_ptr<AppState> sweptState()
{
    auto state = std::make_unique<AppState>();
    SpectrumBandData& band = state->bands[slotIndex(BandSlot::Ghz6)];
    std::mt19937 random(11);
    std::normal_distribution<float> noise(-85.0f, 4.0f);
    std::vector<float> sweep(768);
    const int32_t rows = 256;
    band.heatMapColumns = 768;
    band.heatMapRows = rows;
    band.heatMapCounts.assign(768 * static_cast<size_t>(rows), 0);
    for (int i = 0; i < 255; ++i) {
        for (size_t j = 0; j < sweep.size(); ++j) {
            sweep[j] = noise(random) + (j % 128 < 40 ? 30.0f : 0.0f);
            const int32_t row = std::clamp(static_cast<int32_t>((sweep[j] + 90.0f) * (rows - 1) / 80.0f), 0, rows - 1);
            ++band.heatMapCounts[static_cast<size_t>(row) * 768 + j];
        }
        band.appendSweep(sweep, i);
    }
    band.pointCount = 768;
    return state;
}

// All five traces with their peak lists and both heat-map buffers of one
// 768-point band, as one frame computes them after new sweeps arrived.
void BM_SpectrumTracesAndHeatMap768(benchmark::State& bench)
{
    auto state = sweptState();
    SpectrumBandData& band = state->bands[slotIndex(BandSlot::Ghz6)];
    const std::vector<uint16_t> hits = band.heatMapCounts;
    SpectrumComputation computation;
    for (BandSlot slot : SpectrumComputation::passOrder)
        computation.setShows(slot, slot == BandSlot::Ghz6);
    DiscardingTarget target;
    band.tracesStale = true;
    computation.updateTraces(*state, &target); // seeds the traces
    for (auto _ : bench) {
        bench.PauseTiming();
        band.heatMapCounts = hits;
        band.heatMapChanged = false;
        band.heatMapRebuild = true;
        band.tracesStale = true;
        bench.ResumeTiming();
        computation.updateTraces(*state, &target);
        benchmark::DoNotOptimize(band.tracePeaks);
    }
}

// The traces and peaks alone, the work of a frame whose heat map is unchanged.
void BM_SpectrumTraces768(benchmark::State& bench)
{
    auto state = sweptState();
    SpectrumBandData& band = state->bands[slotIndex(BandSlot::Ghz6)];
    SpectrumComputation computation;
    band.tracesStale = true;
    computation.updateTraces(*state, nullptr);
    for (auto _ : bench) {
        band.tracesStale = true;
        computation.updateTraces(*state, nullptr);
        benchmark::DoNotOptimize(band.tracePeaks);
    }
}

} // namespace

BENCHMARK(BM_SpectrumTracesAndHeatMap768)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpectrumTraces768)->Unit(benchmark::kMicrosecond);
