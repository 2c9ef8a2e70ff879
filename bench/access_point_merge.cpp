// The access-point merge and the replay step that feeds it, at 2,000, 20,000
// and 65,535 (the most one scan event can hold) distinct networks:
//   MergeNewScan      - one scan of new networks into an empty list.
//   MergeKnownScan    - the networks the list holds scanned again: every
//                       record meets its entry. The list keeps at most
//                       AppState::accessPointLimit networks, so this case
//                       runs at 2,000 and at the limit.
//   MergeScanPastLimit - a scan of new and known networks into a full list:
//                       the networks past the limit are merged, then
//                       dropped again.
//   ReplayFirstUpdate - the loader's first step over a capture holding one
//                       such scan: what a person waits for after opening
//                       the capture.
//   ReplayFirstUpdateAnalysed - the same with 100 sweeps before the scan,
//                       so that the channel analysis, which compares every
//                       pair of networks, runs too.
#include "BenchScratchFolder.h"
#include "history/HistoryDatabase.h"
#include "radio/AccessPoint.h"
#include "records/Time.h"
#include "replay/HistoryReplayLoader.h"
#include "state/AppState.h"
#include "state/ChannelUtilisation.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<AccessPoint*> distinctNetworks(size_t count)
{
    std::vector<AccessPoint*> scan;
    scan.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        auto* ap = new AccessPoint();
        ap->bssid = {0x02, 0, 0, static_cast<uint8_t>(i >> 16), static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)};
        ap->channel = static_cast<uint16_t>(1 + i % 11);
        ap->widthMhz = 20;
        ap->levelDbm = -40.0f - static_cast<float>(i % 50);
        scan.push_back(ap);
    }
    return scan;
}

void BM_MergeNewScan(benchmark::State& bench)
{
    const auto count = static_cast<size_t>(bench.range(0));
    for (auto _ : bench) {
        bench.PauseTiming();
        auto state = std::make_unique<AppState>();
        std::vector<AccessPoint*> scan = distinctNetworks(count);
        bench.ResumeTiming();
        state->mergeAccessPoints(&scan, true);
        benchmark::DoNotOptimize(state->accessPoints.size());
        bench.PauseTiming();
        state.reset();
        bench.ResumeTiming();
    }
}

// Copies of the list's own networks: a scan in which every record is known.
std::vector<AccessPoint*> knownNetworks(const AppState& state)
{
    std::vector<AccessPoint*> scan;
    scan.reserve(state.accessPoints.size());
    for (const AccessPoint* ap : state.accessPoints)
        scan.push_back(new AccessPoint(*ap));
    return scan;
}

// Times merging one scan an iteration into state; making the scan is not
// timed.
template <typename MakeScan>
void timeMerges(benchmark::State& bench, AppState& state, MakeScan makeScan)
{
    for (auto _ : bench) {
        bench.PauseTiming();
        std::vector<AccessPoint*> scan = makeScan();
        bench.ResumeTiming();
        state.mergeAccessPoints(&scan, true);
        benchmark::DoNotOptimize(state.accessPoints.size());
    }
}

void BM_MergeKnownScan(benchmark::State& bench)
{
    const auto count = static_cast<size_t>(bench.range(0));
    AppState state;
    std::vector<AccessPoint*> first = distinctNetworks(count);
    state.mergeAccessPoints(&first, true);
    if (state.accessPoints.size() != count) {
        bench.SkipWithError("the list does not hold every network of the first scan");
        return;
    }
    timeMerges(bench, state, [&] { return knownNetworks(state); });
}

void BM_MergeScanPastLimit(benchmark::State& bench)
{
    const auto count = static_cast<size_t>(bench.range(0));
    AppState state;
    std::vector<AccessPoint*> first = distinctNetworks(count);
    state.mergeAccessPoints(&first, true);
    timeMerges(bench, state, [&] { return distinctNetworks(count); });
}

void replayFirstUpdate(benchmark::State& bench, int sweeps)
{
    const auto count = static_cast<size_t>(bench.range(0));
    BenchScratchFolder scratch{"bench-merge"};
    AppState state;
    state.commonSettings.displayMode = DisplayMode::spectrum;
    state.hardware.calibration2p4GHz = {0.5f, -120.0f};
    HistoryDatabase capture(
        HistorySources{&state.hardware, &state.commonSettings, &state.spectrumSettings, &state.powerSettings});
    capture.create(scratch.file("capture.db"));
    capture.insertHardwareInfo();
    capture.insertAppState(false);
    std::vector<float> levels(256, -90.0f);
    for (int i = 0; i < sweeps; ++i)
        capture.insertSpectrumEvent(levels.data(), static_cast<int>(levels.size()), 0);
    std::vector<AccessPoint*> scan = distinctNetworks(count);
    capture.insertAccessPointEvent(scan);
    for (AccessPoint* ap : scan)
        delete ap;
    ChannelUtilisation analysis(state);
    state.captureReplayMode = true;
    HistoryReplayLoader loader(state, nullptr, &capture, &analysis);
    for (auto _ : bench) {
        state.playPosition = currentTimeMillis() + 1;
        state.windowStart = 0;
        state.displaySpanMs = 3'600'000;
        loader.requestFullReload();
        loader.update();
        benchmark::DoNotOptimize(state.accessPoints.size());
    }
    capture.close();
}

void BM_ReplayFirstUpdate(benchmark::State& bench) { replayFirstUpdate(bench, 0); }
void BM_ReplayFirstUpdateAnalysed(benchmark::State& bench) { replayFirstUpdate(bench, 100); }

} // namespace

BENCHMARK(BM_MergeNewScan)->Arg(2000)->Arg(20000)->Arg(65535)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeKnownScan)->Arg(2000)->Arg(AppState::accessPointLimit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeScanPastLimit)->Arg(20000)->Arg(65535)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayFirstUpdate)->Arg(2000)->Arg(20000)->Arg(65535)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayFirstUpdateAnalysed)->Arg(2000)->Arg(20000)->Arg(65535)->Unit(benchmark::kMillisecond);
