// The history database's hot paths at the scale of a day of recording:
// four bands at four sweeps a second (16 events a second, 1,382,400 a day).
//   LiveInserts  - a day of sweeps written one at a time through the handle,
//                  as the device thread writes them, while a monitor thread
//                  reads the newest window every 100 ms.
//   ReadWindow   - one 5-minute window, with data, from a 24-hour file.
//   ExportHour   - one hour of a 24-hour file exported to a new capture.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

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

std::string scratchPath(const std::string& name)
{
    static const std::filesystem::path folder = [] {
        auto path = std::filesystem::temp_directory_path() / ("history-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        std::atexit([] { std::filesystem::remove_all(folder); });
        return path;
    }();
    return (folder / name).string();
}

std::vector<float> noisySweep(int points, std::mt19937& random)
{
    std::vector<float> levels(points);
    for (float& level : levels) {
        level = -100.0f + static_cast<float>(random() % 40);
    }
    return levels;
}

// A history file holding 24 hours of sweeps with their real spacing,
// written in one transaction (building it through the handle would take as
// long as the LiveInserts benchmark).
const std::string& dayFile()
{
    static const std::string path = [] {
        const std::string file = scratchPath("day.db");
        Records records;
        HistoryDatabase history(records.sources());
        history.create(file);
        history.close();
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO EVENTS(timestamp, event_type, appstate_index, data) VALUES(?, 2, 1, ?)",
                           -1, &insert, nullptr);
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
        return file;
    }();
    return path;
}

void LiveInserts(benchmark::State& state)
{
    const int64_t count = state.range(0);
    Records records;
    std::mt19937 random(2);
    std::vector<std::vector<float>> sweeps;
    for (const Band& band : bands) {
        sweeps.push_back(noisySweep(band.points, random));
    }
    std::vector<double> latencies(static_cast<size_t>(count));
    for (auto _ : state) {
        HistoryDatabase history(records.sources());
        history.create(scratchPath("live.db"));
        std::atomic<bool> stop{false};
        std::thread monitor([&] {
            while (!stop) {
                const int64_t now = currentTimeMillis();
                benchmark::DoNotOptimize(history.readEventsBetween(now - 100, now, true));
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        const auto start = std::chrono::steady_clock::now();
        for (int64_t i = 0; i < count; ++i) {
            const auto before = std::chrono::steady_clock::now();
            const Band& band = bands[i % 4];
            history.insertSpectrumEvent(sweeps[i % 4].data(), band.points, band.code);
            latencies[i] = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - before).count();
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        stop = true;
        monitor.join();
        state.SetIterationTime(seconds);
        state.counters["events_per_s"] = static_cast<double>(count) / seconds;
    }
    std::sort(latencies.begin(), latencies.end());
    state.counters["p50_us"] = latencies[latencies.size() / 2];
    state.counters["p99_us"] = latencies[latencies.size() * 99 / 100];
    state.counters["max_us"] = latencies.back();
}
BENCHMARK(LiveInserts)->Arg(eventsPerDay)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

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

void ExportHour(benchmark::State& state)
{
    Records records;
    HistoryDatabase history(records.sources());
    history.open(dayFile());
    const std::string capture = scratchPath("capture.db");
    const int64_t hourMs = 3'600'000;
    int64_t hour = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::remove(capture.c_str());
        const int64_t from = dayStartMs + (hour++ % 24) * hourMs;
        state.ResumeTiming();
        if (!history.exportRange(capture, from, from + hourMs - 1)) {
            state.SkipWithError("export failed");
        }
    }
}
BENCHMARK(ExportHour)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
