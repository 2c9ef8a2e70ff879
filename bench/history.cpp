// The history database's hot paths at the scale of a day of recording:
// four bands at four sweeps a second (16 events a second, 1,382,400 a day).
//   LiveInserts  - a day of sweeps written one at a time through the handle,
//                  as the device thread writes them, while a monitor thread
//                  reads the newest window every 100 ms.
//   ReadWindow   - one 5-minute window, with data, from a 24-hour file.
//   RawInserts   - the same rows written by a minimal SQLite writer with the
//                  same settings (WAL, synchronous NORMAL, one statement
//                  kept, SQLite's own checkpoints on the writer's commits).
//   ReadWindow   - one 5-minute window, with data, from a 24-hour file.
//   ExportHour   - one hour of a 24-hour file exported to a new capture.
//   InsertDuringExport - the wait of live inserts into a 24-hour live file
//                  while an hour of it is exported.
// Every file goes into one scratch folder, removed when the program ends.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BenchScratchFolder.h"
#include "history/HistoryDatabase.h"
#include "records/CommonSettings.h"
#include "records/HardwareInfo.h"
#include "records/PowerSettings.h"
#include "records/SpectrumSettings.h"
#include "records/Time.h"

namespace {

constexpr int64_t dayMs = 86'400'000;
constexpr int eventsPerSecond = 16;
constexpr int64_t eventsPerDay = dayMs / 1000 * eventsPerSecond;
constexpr int64_t dayStartMs = 1'700'000'000'000;

struct Band {
    int points;
    int code;
};
constexpr Band bands[] = {{256, 2}, {256, 0}, {512, 1}, {768, 10}};

struct Records {
    HardwareInfo hardware;
    CommonSettings common;
    SpectrumSettings spectrum;
    PowerSettings power;

    Records()
    {
        hardware.calibration2p4GHz = {0.5f, -120.0f};
        hardware.calibration5GHz = {0.5f, -120.0f};
        hardware.subGhzCalibration = {0.5f, -120.0f};
    }
    HistorySources sources() const { return {&hardware, &common, &spectrum, &power}; }
};

const BenchScratchFolder scratch("history-bench");

std::vector<float> noisySweep(int points, std::mt19937& random)
{
    std::vector<float> levels(points);
    for (float& level : levels) {
        level = -100.0f + static_cast<float>(random() % 40);
    }
    return levels;
}

// Fills a history file that holds only its reset event with 24 hours of
// sweeps at their real spacing, in one transaction (writing them through
// the handle would take as long as the LiveInserts benchmark). The reset
// event is restamped before the day, so the file's times rise with its ids
// as a recording's do.
void fillDay(const std::string& file)
{
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, ("BEGIN; UPDATE EVENTS SET timestamp = " + std::to_string(dayStartMs - 1) + ";").c_str(), nullptr,
                 nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO EVENTS(timestamp, event_type, appstate_index, data) VALUES(?, 2, 1, ?)", -1,
                       &insert, nullptr);
    std::mt19937 random(1);
    std::vector<uint8_t> data(768);
    for (int64_t i = 0; i < eventsPerDay; ++i) {
        for (uint8_t& byte : data) {
            byte = static_cast<uint8_t>(random());
        }
        sqlite3_bind_int64(insert, 1, dayStartMs + i * 1000 / eventsPerSecond);
        sqlite3_bind_blob(insert, 2, data.data(), bands[i % 4].points, SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

const std::string& dayFile()
{
    static const std::string path = [] {
        const std::string file = scratch.file("day.db");
        Records records;
        HistoryDatabase history(records.sources());
        history.create(file);
        history.close();
        fillDay(file);
        return file;
    }();
    return path;
}

using Clock = std::chrono::steady_clock;

double microsecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// One timed call: its wall time, and whether the thread was meanwhile taken
// off its processor for another (preempted) or gave it up to wait for a
// lock, a sleep or the disk (blocked).
struct CallTime {
    double us = 0;
    bool preempted = false;
    bool blocked = false;
};

template <typename Call>
CallTime timeCall(Call call)
{
    rusage before{};
    getrusage(RUSAGE_THREAD, &before);
    const auto start = Clock::now();
    call();
    CallTime time;
    time.us = microsecondsSince(start);
    rusage after{};
    getrusage(RUSAGE_THREAD, &after);
    time.preempted = after.ru_nivcsw > before.ru_nivcsw;
    time.blocked = after.ru_nvcsw > before.ru_nvcsw;
    return time;
}

// Median, 99th percentile and maximum of the timed calls, in µs; how many
// took longer than 5 ms, and of those how many were preempted (the machine
// was busy) or blocked.
void reportLatencies(benchmark::State& state, std::vector<CallTime> calls)
{
    if (calls.empty()) {
        return;
    }
    std::sort(calls.begin(), calls.end(), [](const CallTime& a, const CallTime& b) { return a.us < b.us; });
    state.counters["p50_us"] = calls[calls.size() / 2].us;
    state.counters["p99_us"] = calls[calls.size() * 99 / 100].us;
    state.counters["max_us"] = calls.back().us;
    double slow = 0;
    double preempted = 0;
    double blocked = 0;
    for (auto call = calls.rbegin(); call != calls.rend() && call->us > 5000.0; ++call) {
        ++slow;
        preempted += call->preempted;
        blocked += call->blocked;
    }
    state.counters["over_5ms"] = slow;
    state.counters["slow_preempted"] = preempted;
    state.counters["slow_blocked"] = blocked;
}

std::vector<std::vector<float>> bandSweeps()
{
    std::mt19937 random(2);
    std::vector<std::vector<float>> sweeps;
    for (const Band& band : bands) {
        sweeps.push_back(noisySweep(band.points, random));
    }
    return sweeps;
}

void LiveInserts(benchmark::State& state)
{
    const int64_t count = state.range(0);
    Records records;
    const std::vector<std::vector<float>> sweeps = bandSweeps();
    std::vector<CallTime> latencies(static_cast<size_t>(count));
    for (auto _ : state) {
        HistoryDatabase history(records.sources());
        history.create(scratch.file("live.db"));
        std::atomic<bool> stop{false};
        std::thread monitor([&] {
            while (!stop) {
                const int64_t now = currentTimeMillis();
                benchmark::DoNotOptimize(history.readEventsBetween(now - 100, now, true));
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        const auto start = Clock::now();
        for (int64_t i = 0; i < count; ++i) {
            const Band& band = bands[i % 4];
            latencies[i] = timeCall([&] { history.insertSpectrumEvent(sweeps[i % 4].data(), band.points, band.code); });
        }
        const double seconds = microsecondsSince(start) / 1e6;
        stop = true;
        monitor.join();
        state.SetIterationTime(seconds);
        state.counters["events_per_s"] = static_cast<double>(count) / seconds;
        state.counters["checkpoints"] = history.checkpoints();
    }
    reportLatencies(state, latencies);
}
BENCHMARK(LiveInserts)->Arg(eventsPerDay)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void RawInserts(benchmark::State& state)
{
    const int64_t count = state.range(0);
    std::vector<std::vector<uint8_t>> rows;
    for (const Band& band : bands) {
        rows.emplace_back(static_cast<size_t>(band.points), uint8_t{60});
    }
    std::vector<CallTime> latencies(static_cast<size_t>(count));
    for (auto _ : state) {
        const std::string file = scratch.file("raw.db");
        {
            Records records;
            HistoryDatabase schema(records.sources());
            schema.create(file);
        }
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO EVENTS(timestamp, event_type, appstate_index, data) VALUES(?, 2, 1, ?)", -1,
                           &insert, nullptr);
        const auto start = Clock::now();
        for (int64_t i = 0; i < count; ++i) {
            const std::vector<uint8_t>& row = rows[i % 4];
            latencies[i] = timeCall([&] {
                sqlite3_bind_int64(insert, 1, currentTimeMillis());
                sqlite3_bind_blob(insert, 2, row.data(), static_cast<int>(row.size()), SQLITE_STATIC);
                sqlite3_step(insert);
                sqlite3_reset(insert);
            });
        }
        const double seconds = microsecondsSince(start) / 1e6;
        sqlite3_finalize(insert);
        sqlite3_close(db);
        state.SetIterationTime(seconds);
        state.counters["events_per_s"] = static_cast<double>(count) / seconds;
    }
    reportLatencies(state, latencies);
}
BENCHMARK(RawInserts)->Arg(eventsPerDay)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void ReadWindow(benchmark::State& state)
{
    Records records;
    HistoryDatabase history(records.sources());
    history.open(dayFile());
    std::mt19937 random(3);
    const int64_t windowMs = 5 * 60 * 1000;
    size_t events = 0;
    for (auto _ : state) {
        const int64_t from = dayStartMs + static_cast<int64_t>(random() % (dayMs - windowMs));
        events = history.readEventsBetween(from, from + windowMs, true).size();
    }
    state.counters["events"] = static_cast<double>(events);
}
BENCHMARK(ReadWindow)->Unit(benchmark::kMillisecond);

// One export per iteration, of each hour of the day in turn, into one
// capture file; `exporting` is set while an export runs.
void exportHours(benchmark::State& state, HistoryDatabase& history, const std::string& capture,
                 std::atomic<bool>& exporting)
{
    const int64_t hourMs = 3'600'000;
    int64_t hour = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::remove(capture.c_str());
        const int64_t from = dayStartMs + (hour++ % 24) * hourMs;
        state.ResumeTiming();
        exporting = true;
        const bool exported = history.exportRange(capture, from, from + hourMs - 1);
        exporting = false;
        if (!exported) {
            state.SkipWithError("export failed");
        }
    }
}

void ExportHour(benchmark::State& state)
{
    Records records;
    HistoryDatabase history(records.sources());
    history.open(dayFile());
    std::atomic<bool> exporting{false};
    exportHours(state, history, scratch.file("capture.db"), exporting);
}
BENCHMARK(ExportHour)->Unit(benchmark::kMillisecond)->Iterations(5);

// A device thread writes a sweep every millisecond into a live file that
// holds a day, while the main thread exports one hour of it at a time; the
// counters are the waits of the inserts that overlapped an export.
void InsertDuringExport(benchmark::State& state)
{
    Records records;
    HistoryDatabase history(records.sources());
    const std::string file = scratch.file("live-day.db");
    history.create(file);
    fillDay(file);
    const std::vector<std::vector<float>> sweeps = bandSweeps();
    std::atomic<bool> stop{false};
    std::atomic<bool> exporting{false};
    std::vector<CallTime> waits; // the device thread's until it is joined
    std::thread device([&] {
        for (int64_t i = 0; !stop; ++i) {
            const bool during = exporting;
            const Band& band = bands[i % 4];
            const CallTime wait =
                timeCall([&] { history.insertSpectrumEvent(sweeps[i % 4].data(), band.points, band.code); });
            if (during || exporting) {
                waits.push_back(wait);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    exportHours(state, history, scratch.file("hour.db"), exporting);
    stop = true;
    device.join();
    state.counters["inserts"] = static_cast<double>(waits.size());
    reportLatencies(state, waits);
}
BENCHMARK(InsertDuringExport)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
