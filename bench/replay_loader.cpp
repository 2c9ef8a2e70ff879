// The replay loader's two paths over a 2.4 GHz live file:
//   FullReload  - ten minutes of sweeps at 4 a second (2400) and a scan of
//                 20 networks every 2 s, loaded from scratch.
//   Incremental - the 100 ms step that brings in the newest sweep.
#include "core/AppState.h"
#include "core/HistoryDatabase.h"
#include "core/HistoryReplayLoader.h"
#include "core/Time.h"
#include "device/ChannelUtilisation.h"
#include "radio/AccessPoint.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

struct ReplayFixture {
    ReplayFixture()
    {
        state->commonSettings.displayMode = 1;
        state->hardware.calibration2p4GHz = {0.5f, -120.0f};
        history = std::make_unique<HistoryDatabase>(
            HistorySources{&state->hardware, &state->commonSettings, &state->spectrumSettings, &state->powerSettings});
        history->create(path);
        history->insertHardwareInfo();
        history->insertAppState(false);
    }
    ~ReplayFixture()
    {
        history->close();
        std::filesystem::remove(path);
    }

    void addSweep()
    {
        std::vector<float> levels(256);
        for (size_t i = 0; i < levels.size(); ++i)
            levels[i] = -90.0f + static_cast<float>((i * 7 + counter) % 40);
        ++counter;
        history->insertSpectrumEvent(levels.data(), static_cast<int>(levels.size()), 0);
    }

    void addScan()
    {
        std::vector<AccessPoint*> scan;
        for (uint8_t i = 0; i < 20; ++i) {
            auto* ap = new AccessPoint();
            ap->bssid = {0x02, 0, 0, 0, 0, i};
            ap->channel = static_cast<uint16_t>(1 + i % 11);
            ap->widthMhz = 20;
            ap->levelDbm = -40.0f - i;
            scan.push_back(ap);
        }
        history->insertAccessPointEvent(scan);
        for (AccessPoint* ap : scan)
            delete ap;
    }

    void follow()
    {
        state->playPosition = currentTimeMillis() + 1;
        state->windowStart = 0;
        state->displaySpanMs = 3'600'000;
    }

    std::string path = "/tmp/bench-replay-" + std::to_string(getpid()) + ".db";
    std::unique_ptr<AppState> state = std::make_unique<AppState>();
    std::unique_ptr<HistoryDatabase> history;
    ChannelUtilisation analysis{*state};
    size_t counter = 0;
};

void BM_ReplayFullReload(benchmark::State& bench)
{
    ReplayFixture fixture;
    for (int i = 0; i < 2400; ++i) {
        fixture.addSweep();
        if (i % 8 == 0)
            fixture.addScan();
    }
    HistoryReplayLoader loader(*fixture.state, fixture.history.get(), nullptr, &fixture.analysis);
    for (auto _ : bench) {
        fixture.follow();
        loader.requestFullReload();
        loader.update();
        benchmark::DoNotOptimize(fixture.state->bands[1].sweeps.size());
    }
}

void BM_ReplayIncremental(benchmark::State& bench)
{
    ReplayFixture fixture;
    for (int i = 0; i < 400; ++i)
        fixture.addSweep();
    HistoryReplayLoader loader(*fixture.state, fixture.history.get(), nullptr, &fixture.analysis);
    fixture.follow();
    loader.update();
    for (auto _ : bench) {
        fixture.addSweep();
        fixture.follow();
        loader.update();
    }
}

} // namespace

BENCHMARK(BM_ReplayFullReload)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayIncremental)->Unit(benchmark::kMicrosecond);
