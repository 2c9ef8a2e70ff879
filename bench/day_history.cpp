// Reading a day's history at its real size: about a million events and
// 300 MB, made with the program's own schema from one recorded minute (a
// sweep every 89 ms and a scan of 20 networks every 2 s) repeated at
// shifted times, in a temporary folder removed at exit.
//   DayReplayStep/<span>  - a replay step from scratch over a window of the
//                           day, five minutes and the longest view (3 h).
//   DenseWindowReplayStep - the same over a five-minute window holding a
//                           million sweeps (a far faster instrument).
//   DayWindowRead/<order> - five-minute windows across the day, in order
//                           (0) and with the clock stepped back five
//                           minutes halfway through the day (1).
// The counters give the sweeps a step keeps and the process's resident
// memory after it.
#include "BenchScratchFolder.h"
#include "history/HistoryDatabase.h"
#include "radio/AccessPoint.h"
#include "replay/HistoryReplayLoader.h"
#include "state/AppState.h"
#include "state/ChannelUtilisation.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int64_t dayStartMs = 1'700'000'000'000;
constexpr int64_t minuteMs = 60'000;
constexpr int64_t dayMs = 1440 * minuteMs;
constexpr int64_t windowMs = 300'000;

int64_t seedStamp = 0;
int64_t seedClock() { return seedStamp; }

double residentMegabytes()
{
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

void runSql(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK)
        std::fprintf(stderr, "day fixture: %s\n", error ? error : "?");
    sqlite3_free(error);
    sqlite3_close(db);
}

// The files, made once for the whole run.
struct DayFiles {
    DayFiles()
    {
        hardware.calibration2p4GHz = {0.5f, -120.0f};
        spectrum.band = SpectrumBand::Ghz2p4;
        common.displayMode = DisplayMode::spectrum;
        writeDay(day);
        std::filesystem::copy_file(day, stepped);
        // Every event of the second half five minutes earlier: one step back.
        runSql(stepped, "UPDATE EVENTS SET timestamp = timestamp - " + std::to_string(windowMs) +
                            " WHERE id > (SELECT MAX(id) / 2 FROM EVENTS);");
        writeDense(dense);
    }

    HistorySources sources() { return {&hardware, &common, &spectrum, &power, &seedClock}; }

    // A fresh file with its settings rows, stamped at the day's start.
    void create(const std::string& path)
    {
        seedStamp = dayStartMs;
        HistoryDatabase history(sources());
        history.create(path);
        history.insertHardwareInfo();
        history.insertAppState(true);
        history.close();
    }

    void writeDay(const std::string& path)
    {
        create(path);
        HistoryDatabase history(sources());
        history.open(path, HistoryFileAccess::update);
        std::vector<std::unique_ptr<AccessPoint>> owned;
        std::vector<AccessPoint*> scan;
        for (uint8_t i = 0; i < 20; ++i) {
            auto& ap = owned.emplace_back(std::make_unique<AccessPoint>());
            ap->bssid = {0x02, 0, 0, 0, 0, i};
            ap->channel = static_cast<uint16_t>(1 + i % 11);
            ap->widthMhz = 20;
            ap->levelDbm = -40.0f - i;
            scan.push_back(ap.get());
        }
        for (int i = 0; i < 30; ++i) {
            seedStamp = dayStartMs + 1 + i * 2000;
            history.insertAccessPointEvent(scan);
        }
        history.close();
        // The minute's sweeps beside its scans, then the minute repeated
        // over the day in time order, so that stamps rise with ids.
        const std::string dayStart = std::to_string(dayStartMs);
        runSql(path, "BEGIN; WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 673) "
                     "INSERT INTO EVENTS(timestamp, event_type, appstate_index, data) SELECT " +
                         dayStart +
                         " + 5 + i * 89, 2, 1, randomblob(224) FROM n; "
                         "CREATE TEMP TABLE minute AS SELECT timestamp, event_type, appstate_index, data FROM EVENTS "
                         "WHERE timestamp > " +
                         dayStart +
                         " ORDER BY timestamp; "
                         "DELETE FROM EVENTS WHERE timestamp > " +
                         dayStart +
                         "; "
                         "WITH RECURSIVE k(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM k WHERE i < 1439) "
                         "INSERT INTO EVENTS(timestamp, event_type, appstate_index, data) "
                         "SELECT m.timestamp + k.i * " +
                         std::to_string(minuteMs) +
                         ", m.event_type, m.appstate_index, m.data FROM k CROSS JOIN minute m; COMMIT;");
    }

    void writeDense(const std::string& path)
    {
        create(path);
        runSql(path, "BEGIN; WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999999) "
                     "INSERT INTO EVENTS(timestamp, event_type, appstate_index, data) SELECT " +
                         std::to_string(dayStartMs) + " + 1 + i * 3 / 10, 2, 1, randomblob(224) FROM n; COMMIT;");
    }

    HardwareInfo hardware;
    CommonSettings common;
    SpectrumSettings spectrum;
    PowerSettings power;
    BenchScratchFolder scratch{"bench-day-history"};
    std::string day = scratch.file("day.db");
    std::string stepped = scratch.file("stepped.db");
    std::string dense = scratch.file("dense.db");
};

DayFiles& files()
{
    static DayFiles made;
    return made;
}

void replayStep(benchmark::State& bench, const std::string& path, int64_t playPositionMs, int64_t spanMs)
{
    auto state = std::make_unique<AppState>();
    ChannelUtilisation analysis(*state);
    HistoryDatabase capture;
    if (!capture.open(path)) {
        bench.SkipWithError(capture.lastOpenError().c_str());
        return;
    }
    state->captureReplayMode = true;
    HistoryReplayLoader loader(*state, nullptr, &capture, &analysis);
    const double before = residentMegabytes();
    size_t kept = 0;
    for (auto _ : bench) {
        state->windowStart = dayStartMs;
        state->playPosition = playPositionMs;
        state->displaySpanMs = spanMs;
        loader.requestFullReload();
        loader.update();
        kept = state->bands[slotIndex(BandSlot::Ghz2p4)].sweeps.size();
    }
    bench.counters["sweeps_kept"] = static_cast<double>(kept);
    bench.counters["file_mb"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    bench.counters["rss_mb"] = residentMegabytes();
    bench.counters["rss_growth_mb"] = residentMegabytes() - before;
    state->captureReplayMode = false;
}

void BM_DayReplayStep(benchmark::State& bench)
{
    replayStep(bench, files().day, dayStartMs + dayMs / 2, bench.range(0));
}

void BM_DenseWindowReplayStep(benchmark::State& bench)
{
    replayStep(bench, files().dense, dayStartMs + windowMs, windowMs);
}

void BM_DayWindowRead(benchmark::State& bench)
{
    HistoryDatabase day;
    const std::string& path = bench.range(0) ? files().stepped : files().day;
    if (!day.open(path)) {
        bench.SkipWithError(day.lastOpenError().c_str());
        return;
    }
    size_t events = 0;
    for (auto _ : bench) {
        for (int64_t from = dayStartMs; from < dayStartMs + dayMs; from += dayMs / 48)
            events += day.readEventsBetween(from, from + windowMs, false).size();
    }
    bench.counters["windows"] = benchmark::Counter(48, benchmark::Counter::kIsIterationInvariantRate);
    bench.counters["events_per_window"] = static_cast<double>(events) / 48.0 / static_cast<double>(bench.iterations());
}

} // namespace

BENCHMARK(BM_DayReplayStep)->Arg(windowMs)->Arg(10'800'000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DenseWindowReplayStep)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DayWindowRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
