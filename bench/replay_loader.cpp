// The replay loader's paths over a live file:
//   FullReload          - ten minutes of 2.4 GHz sweeps at 4 a second (2400)
//                         and a scan of 20 networks every 2 s, from scratch.
//   FullReloadFourBands - a five-minute window of all four bands at 4 sweeps
//                         a second each (4800 sweeps, each band under its
//                         own settings row) and a scan every 4 s.
//   Incremental         - the 100 ms step that brings in the newest sweep.
#include "BenchScratchFolder.h"
#include "history/HistoryBandCode.h"
#include "history/HistoryDatabase.h"
#include "radio/AccessPoint.h"
#include "records/Time.h"
#include "replay/HistoryReplayLoader.h"
#include "state/AppState.h"
#include "state/ChannelUtilisation.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

struct ReplayFixture {
    ReplayFixture()
    {
        state->commonSettings.displayMode = DisplayMode::spectrum;
        state->hardware.calibration2p4GHz = {0.5f, -120.0f};
        state->hardware.calibration5GHz = {0.5f, -120.0f};
        state->hardware.subGhzCalibration = {0.5f, -120.0f};
        state->hardware.supports900MHz = 1;
        history = std::make_unique<HistoryDatabase>(
            HistorySources{&state->hardware, &state->commonSettings, &state->spectrumSettings, &state->powerSettings});
        history->create(path);
        history->insertHardwareInfo();
        history->insertAppState(false);
    }
    ~ReplayFixture() { history->close(); }

    void addSweep(size_t points = 256, int bandCode = 0)
    {
        std::vector<float> levels(points);
        for (size_t i = 0; i < levels.size(); ++i)
            levels[i] = -90.0f + static_cast<float>((i * 7 + counter) % 40);
        ++counter;
        history->insertSpectrumEvent(levels.data(), static_cast<int>(levels.size()), bandCode);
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

    BenchScratchFolder scratch{"bench-replay"};
    std::string path = scratch.file("history.db");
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

// Settings rows for the four bands, then their sweeps interleaved, four per
// 250 ms tick, with the events' times and rows set afterwards in one
// transaction.
void BM_ReplayFullReloadFourBands(benchmark::State& bench)
{
    ReplayFixture fixture;
    struct Band {
        SpectrumBand band;
        int code;
        size_t points;
    };
    constexpr std::array<Band, 4> bands{{{SpectrumBand::SubGhz, 2, 256},
                                         {SpectrumBand::Ghz2p4, 0, 256},
                                         {SpectrumBand::Ghz5, 1, 512},
                                         {SpectrumBand::Ghz6, 10, 768}}};
    for (const Band& band : bands) {
        fixture.state->spectrumSettings.band = band.band;
        fixture.history->insertAppState(false);
    }
    const int64_t start = currentTimeMillis() - 300'000;
    std::vector<std::pair<int64_t, size_t>> placed; // time, band
    for (int tick = 0; tick < 1200; ++tick) {
        const int64_t time = start + tick * 250;
        for (size_t b = 0; b < bands.size(); ++b) {
            fixture.addSweep(bands[b].points, bands[b].code);
            placed.emplace_back(time, b);
        }
        if (tick % 16 == 0) {
            fixture.addScan();
            placed.emplace_back(time, 1);
        }
    }
    sqlite3* db = nullptr;
    sqlite3_open(fixture.path.c_str(), &db);
    // Each band's own settings row, found by the band it stores (the rows
    // before them hold the fixture's 2.4 GHz settings).
    std::array<int64_t, 4> rows{};
    sqlite3_stmt* row = nullptr;
    sqlite3_prepare_v2(db, "SELECT MAX(id) FROM APP_STATE WHERE spectrum_band = ?", -1, &row, nullptr);
    for (size_t b = 0; b < bands.size(); ++b) {
        sqlite3_bind_int(row, 1, historyBandCodeOf(bands[b].band, fixture.state->spectrumSettings.subGhzRegion));
        sqlite3_step(row);
        rows[b] = sqlite3_column_int64(row, 0);
        sqlite3_reset(row);
    }
    sqlite3_finalize(row);
    // The reset's event is restamped before the sweeps, so that times rise
    // with ids as in a recording.
    sqlite3_exec(db, ("BEGIN; UPDATE EVENTS SET timestamp = " + std::to_string(start - 1) + " WHERE id = 1").c_str(),
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(db, "UPDATE EVENTS SET timestamp = ?, appstate_index = ? WHERE id = ?", -1, &update, nullptr);
    const int64_t firstId = 2; // after the reset's own settings event
    for (size_t i = 0; i < placed.size(); ++i) {
        sqlite3_bind_int64(update, 1, placed[i].first);
        sqlite3_bind_int64(update, 2, rows[placed[i].second]);
        sqlite3_bind_int64(update, 3, firstId + static_cast<int64_t>(i));
        sqlite3_step(update);
        sqlite3_reset(update);
    }
    sqlite3_finalize(update);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);

    fixture.state->spectrumSettings.band = SpectrumBand::Ghz2p4;
    HistoryReplayLoader loader(*fixture.state, fixture.history.get(), nullptr, &fixture.analysis);
    for (auto _ : bench) {
        fixture.state->playPosition = start + 300'000;
        fixture.state->windowStart = 0;
        fixture.state->displaySpanMs = 300'000;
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
BENCHMARK(BM_ReplayFullReloadFourBands)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayIncremental)->Unit(benchmark::kMicrosecond);
