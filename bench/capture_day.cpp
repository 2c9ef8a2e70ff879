// A day's capture at its real size, each figure beside the reference it is
// judged by, in one run: Sondu 6E's 11.2 sweeps a second for 24 hours, about
// 970,000 events and 285 MB, made from one recorded hour's rows repeated at
// shifted times in the program's own schema.
//   SaveDay  - Save Capture of the whole day (median seconds and process
//              CPU), from the live history and from a replayed capture,
//              with the source and the window's ends the history menu
//              hands to the save, through the save's own checks and
//              export; beside the sqlite3 shell's .backup of the same
//              file, the three taken in turn in each iteration;
//              live_ratio and replayed_ratio = save / backup.
//   OpenDay  - the open of the day's capture for replay with its checks and
//              its span, beside one PRAGMA quick_check of it; ratio =
//              open / quick_check.
// The files go into a scratch folder, removed when the program ends.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "BenchScratchFolder.h"
#include "history/HistoryDatabase.h"
#include "history/HistoryWorkControl.h"
#include "records/CommonSettings.h"
#include "records/HardwareInfo.h"
#include "records/PowerSettings.h"
#include "records/SpectrumSettings.h"
#include "state/AppState.h"
#include "ui/menus/CaptureSave.h"

namespace {

constexpr int64_t dayMs = 86'400'000;
constexpr int64_t hourMs = 3'600'000;
// 11.2 sweeps a second: 40,320 an hour.
constexpr int64_t sweepsPerHour = 40'320;
constexpr int64_t dayStartMs = 1'750'000'000'000;
// A 6 GHz sweep's quantised levels, the size that makes a day 285 MB.
constexpr int sweepBytes = 268;

struct Records {
    HardwareInfo hardware;
    CommonSettings common;
    SpectrumSettings spectrum;
    PowerSettings power;
    HistorySources sources() const { return {&hardware, &common, &spectrum, &power}; }
};

const BenchScratchFolder scratch("capture-day-bench");

bool run(sqlite3* db, const std::string& sql)
{
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The recorded hour: a made history file's settings rows and an hour of
// sweeps; then the hour's rows again at each later hour's times.
std::string makeDay()
{
    const std::string file = scratch.file("day.db");
    Records records;
    {
        HistoryDatabase history(records.sources());
        history.create(file);
        history.close();
    }
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    run(db, "BEGIN; UPDATE EVENTS SET timestamp = " + std::to_string(dayStartMs - 1) + ";");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO EVENTS(timestamp, event_type, appstate_index, data) VALUES(?, 2, 1, ?)", -1,
                       &insert, nullptr);
    std::mt19937 random(7);
    std::vector<uint8_t> data(sweepBytes);
    for (int64_t i = 0; i < sweepsPerHour; ++i) {
        for (uint8_t& byte : data) {
            byte = static_cast<uint8_t>(random() % 160);
        }
        sqlite3_bind_int64(insert, 1, dayStartMs + i * hourMs / sweepsPerHour);
        sqlite3_bind_blob(insert, 2, data.data(), sweepBytes, SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    for (int64_t hour = 1; hour < dayMs / hourMs; ++hour) {
        run(db, "INSERT INTO EVENTS(timestamp, event_type, appstate_index, data) SELECT timestamp + " +
                    std::to_string(hour * hourMs) +
                    ", event_type, appstate_index, data FROM EVENTS WHERE event_type = 2" + " AND timestamp BETWEEN " +
                    std::to_string(dayStartMs) + " AND " + std::to_string(dayStartMs + hourMs - 1) + " ORDER BY id;");
    }
    run(db, "COMMIT;");
    run(db, "PRAGMA wal_checkpoint(TRUNCATE);");
    sqlite3_close(db);
    return file;
}

const std::string& dayFile()
{
    static const std::string path = makeDay();
    return path;
}

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double fileMegabytes(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<double>(info.st_size) / 1e6 : 0.0;
}

void removeQuietly(const std::string& path)
{
    std::remove(path.c_str());
    std::remove((path + "-journal").c_str());
}

// The shell's .backup of the file, as a person would copy it: wall seconds.
double shellBackup(const std::string& from, const std::string& to)
{
    removeQuietly(to);
    const std::string command = "sqlite3 '" + from + "' \".backup '" + to + "'\"";
    const auto start = Clock::now();
    const int status = std::system(command.c_str());
    const double seconds = secondsSince(start);
    return status == 0 ? seconds : -1.0;
}

// What one save costs: wall and process CPU seconds.
struct SaveCost {
    double seconds = -1;
    double cpu = 0;
};

// Save Capture as the history menu runs it over state: the request it
// builds, the name's checks, the export with its progress.
SaveCost timedSave(const AppState& state, const std::string& name)
{
    const std::string saved = scratch.file(capture_save::captureFileName(name));
    removeQuietly(saved);
    const double cpuBefore = processCpuSeconds();
    const auto start = Clock::now();
    const capture_save::SaveRequest request = capture_save::saveRequest(state, capture_save::SavedRange::window);
    capture_save::Outcome outcome = capture_save::checkSave(request.source, scratch.file(""), name);
    if (outcome.result == capture_save::Result::saved) {
        HistoryWorkControl control;
        capture_save::exportSave(*request.source, outcome, request.fromMs, request.toMs, &control);
    }
    const bool done = outcome.result == capture_save::Result::saved;
    return {done ? secondsSince(start) : -1.0, processCpuSeconds() - cpuBefore};
}

// The state the save is asked in: live, the window the last day up to the
// newest event (as the live timeline runs); or replaying the capture, the
// window its open sets, the capture's span.
void showLive(AppState& state)
{
    state.captureReplayMode = false;
    const int64_t newest = state.liveHistory->latestTimestamp();
    state.setTimeline(newest - dayMs, newest, true);
}

void showReplay(AppState& state)
{
    state.captureReplayMode = true;
    state.setTimeline(state.captureHistory->earliestTimestamp(), state.captureHistory->latestTimestamp(), false);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// The save from the live history (the day opened for update, in its
// write-ahead log mode) and from a replayed capture (a copy opened for
// replay), beside the shell's .backup of the day, all three in each
// iteration in a turning order, so that each ratio is taken under the load
// its reference had: ratio = median save / median backup.
void SaveDay(benchmark::State& state)
{
    const std::string& day = dayFile();
    const std::string copy = scratch.file("replayed.db");
    if (shellBackup(day, copy) < 0) {
        state.SkipWithError("the copy for replay failed");
        return;
    }
    AppState app;
    if (!app.liveHistory->open(day, HistoryFileAccess::update) ||
        !app.captureHistory->open(copy, HistoryFileAccess::replay)) {
        state.SkipWithError("the day did not open");
        return;
    }
    std::vector<double> backups;
    std::vector<SaveCost> fromLive;
    std::vector<SaveCost> fromReplayed;
    int turn = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int k = 0; k < 3; ++k) {
            switch ((turn + k) % 3) {
            case 0:
                backups.push_back(shellBackup(day, scratch.file("backup.db")));
                break;
            case 1:
                showLive(app);
                fromLive.push_back(timedSave(app, "saved"));
                break;
            default:
                showReplay(app);
                fromReplayed.push_back(timedSave(app, "saved"));
                break;
            }
        }
        ++turn;
        state.SetIterationTime(secondsSince(start));
        if (fromLive.back().seconds < 0 || fromReplayed.back().seconds < 0 || backups.back() < 0) {
            state.SkipWithError("a save or the backup failed");
            return;
        }
    }
    const auto seconds = [](const std::vector<SaveCost>& costs, double SaveCost::*field) {
        std::vector<double> values;
        for (const SaveCost& cost : costs) {
            values.push_back(cost.*field);
        }
        return median(values);
    };
    const double backup = median(backups);
    const double liveSeconds = seconds(fromLive, &SaveCost::seconds);
    const double replayedSeconds = seconds(fromReplayed, &SaveCost::seconds);
    state.counters["backup_s"] = backup;
    state.counters["live_save_s"] = liveSeconds;
    state.counters["live_cpu_s"] = seconds(fromLive, &SaveCost::cpu);
    state.counters["live_ratio"] = liveSeconds / backup;
    state.counters["replayed_save_s"] = replayedSeconds;
    state.counters["replayed_cpu_s"] = seconds(fromReplayed, &SaveCost::cpu);
    state.counters["replayed_ratio"] = replayedSeconds / backup;
    state.counters["day_MB"] = fileMegabytes(day);
    double load[1] = {0};
    getloadavg(load, 1);
    state.counters["load_1min"] = load[0];
}
BENCHMARK(SaveDay)->Iterations(5)->UseManualTime()->Unit(benchmark::kSecond);

double quickCheck(const std::string& path)
{
    sqlite3* db = nullptr;
    const std::string uri = "file:" + path + "?mode=ro&immutable=1";
    const auto start = Clock::now();
    sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    const bool ok = run(db, "PRAGMA quick_check;");
    sqlite3_close(db);
    return ok ? secondsSince(start) : -1.0;
}

void OpenDay(benchmark::State& state)
{
    const std::string& day = dayFile();
    Records records;
    double open = 0;
    double check = 0;
    for (auto _ : state) {
        HistoryDatabase capture(records.sources());
        const auto start = Clock::now();
        const bool opened = capture.open(day);
        benchmark::DoNotOptimize(capture.earliestTimestamp());
        benchmark::DoNotOptimize(capture.latestTimestamp());
        open = secondsSince(start);
        state.SetIterationTime(open);
        if (!opened) {
            state.SkipWithError("the open failed");
            break;
        }
        capture.close();
        check = quickCheck(day);
    }
    state.counters["open_s"] = open;
    state.counters["quick_check_s"] = check;
    state.counters["ratio"] = check > 0 ? open / check : 0;
}
BENCHMARK(OpenDay)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
