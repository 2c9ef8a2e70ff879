// A day's capture at its real size, each figure beside the reference it is
// judged by, in one run: Sondu 6E's 11.2 sweeps a second for 24 hours, about
// 970,000 events and 285 MB, made from one recorded hour's rows repeated at
// shifted times in the program's own schema.
//   SaveDay  - the save of the whole day as a new capture (seconds, MB/s,
//              process CPU), from the live history (replayed:0) and from a
//              replayed capture (replayed:1), beside the sqlite3 shell's
//              .backup of the same file; ratio = save / backup.
//   OpenDay  - the open of the day's capture for replay with its checks and
//              its span, beside one PRAGMA quick_check of it; ratio =
//              open / quick_check.
// The files go into a scratch folder, removed when the program ends.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "BenchScratchFolder.h"
#include "history/HistoryDatabase.h"
#include "records/CommonSettings.h"
#include "records/HardwareInfo.h"
#include "records/PowerSettings.h"
#include "records/SpectrumSettings.h"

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

// The day as the live history (access update) or as a replayed capture.
void SaveDay(benchmark::State& state)
{
    const std::string& day = dayFile();
    Records records;
    HistoryDatabase live(records.sources());
    live.open(day, state.range(0) ? HistoryFileAccess::replay : HistoryFileAccess::update);
    const std::string saved = scratch.file("saved.db");
    double save = 0;
    double cpu = 0;
    double backup = 0;
    for (auto _ : state) {
        removeQuietly(saved);
        const double cpuBefore = processCpuSeconds();
        const auto start = Clock::now();
        const bool done = live.exportRange(saved, -1, -1);
        save = secondsSince(start);
        cpu = processCpuSeconds() - cpuBefore;
        state.SetIterationTime(save);
        if (!done) {
            state.SkipWithError("the save failed");
            break;
        }
        backup = shellBackup(day, scratch.file("backup.db"));
    }
    state.counters["save_s"] = save;
    state.counters["save_cpu_s"] = cpu;
    state.counters["save_MB_per_s"] = fileMegabytes(day) / save;
    state.counters["backup_s"] = backup;
    state.counters["ratio"] = backup > 0 ? save / backup : 0;
    state.counters["day_MB"] = fileMegabytes(day);
}
BENCHMARK(SaveDay)->ArgName("replayed")->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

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
