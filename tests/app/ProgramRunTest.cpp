#include "history/HistoryDatabase.h"
#include "history/HistoryEvent.h"

#include "ProgramRun.h"

#include "../support/TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

// The recorded events (sweeps, power traces, access-point lists) of a
// history file, and the times of its first and last event of any kind.
struct Recording {
    int64_t recorded = 0;
    int64_t firstEventMs = -1;
    int64_t lastRecordedMs = -1;
};

// Read through a read-only connection, which neither checkpoints nor
// removes the log of a file another process writes or left behind.
Recording recordingIn(const std::string& path)
{
    Recording recording;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* query = nullptr;
        const char* sql = "SELECT (SELECT COUNT(*) FROM EVENTS WHERE event_type IN (2, 3, 4)), "
                          "(SELECT MIN(timestamp) FROM EVENTS), "
                          "(SELECT MAX(timestamp) FROM EVENTS WHERE event_type IN (2, 3, 4));";
        if (sqlite3_prepare_v2(db, sql, -1, &query, nullptr) == SQLITE_OK && sqlite3_step(query) == SQLITE_ROW) {
            recording.recorded = sqlite3_column_int64(query, 0);
            recording.firstEventMs = sqlite3_column_int64(query, 1);
            recording.lastRecordedMs = sqlite3_column_int64(query, 2);
        }
        sqlite3_finalize(query);
    }
    sqlite3_close(db);
    return recording;
}

std::vector<std::string> capturesIn(const std::string& folder)
{
    std::vector<std::string> captures;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        if (entry.is_regular_file() && entry.path().extension() == ".db")
            captures.push_back(entry.path().string());
    return captures;
}

// The first of a history file's SQL answers as an integer; -1 without one.
int64_t firstAnswer(const std::string& path, const char* sql)
{
    int64_t answer = -1;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* query = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &query, nullptr) == SQLITE_OK && sqlite3_step(query) == SQLITE_ROW)
            answer = sqlite3_column_int64(query, 0);
        sqlite3_finalize(query);
    }
    sqlite3_close(db);
    return answer;
}

// Waits, within a generous bound, until the condition holds.
bool waitFor(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

bool waitForRecording(const std::string& path, int64_t events)
{
    return waitFor([&] { return recordingIn(path).recorded >= events; });
}

// Runs the settings editor on a home folder; its exit status.
int editSettings(const std::string& home, std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), {KITE_BINARY_DIR "/tools/settings_edit/settings-edit", "--home", home});
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// A session killed while it records must not lose its recording to the
// next launch, which starts a new live history: the file moves into the
// documents folder as a capture that opens like any other, and the launch
// says so. After a clean exit the next launch replaces the file as always.
TEST(ProgramRunTest, AKilledSessionsRecordingBecomesACaptureAndTheNextLiveHistoryStartsEmpty)
{
    kite::test::TempFolder home;
    const std::string documents = home / "Documents/Tobrelin";
    const std::string live = documents + "/TEMP/history.db";

    Recording killed;
    {
        ProgramRun run(home.path(), 300);
        ASSERT_TRUE(run.started());
        const pid_t pid = run.programPid();
        ASSERT_GT(pid, 0) << run.output();
        ASSERT_TRUE(waitForRecording(live, 20)) << run.output();
        ASSERT_EQ(kill(pid, SIGKILL), 0);
        run.wait();
        killed = recordingIn(live);
    }
    ASSERT_GE(killed.recorded, 20);
    ASSERT_TRUE(capturesIn(documents).empty());

    Recording second;
    {
        ProgramRun run(home.path(), 6);
        ASSERT_EQ(run.wait(), 0) << run.output();
        const std::vector<std::string> captures = capturesIn(documents);
        ASSERT_EQ(captures.size(), 1u) << run.output();
        EXPECT_NE(run.errors().find("kept in the capture " + captures[0]), std::string::npos) << run.output();
        EXPECT_EQ(run.errors().find("Missing resources"), std::string::npos) << run.output();

        HistoryDatabase capture;
        ASSERT_TRUE(capture.open(captures[0]));
        const std::vector<HistoryEvent> events = capture.readAllEvents(false);
        const auto recorded = std::count_if(events.begin(), events.end(), [](const HistoryEvent& e) {
            return e.type == HistoryEventType::SpectrumSweep || e.type == HistoryEventType::PowerTrace ||
                   e.type == HistoryEventType::AccessPointList;
        });
        EXPECT_EQ(recorded, killed.recorded);
        EXPECT_EQ(capture.latestTimestamp(), killed.lastRecordedMs);
        capture.close();

        second = recordingIn(live);
        EXPECT_GT(second.firstEventMs, killed.lastRecordedMs) << "the new live history starts empty";
    }
    ASSERT_GT(second.recorded, 0) << "the clean run must record, or the next check proves nothing";

    {
        ProgramRun run(home.path(), 3);
        ASSERT_EQ(run.wait(), 0) << run.output();
        EXPECT_EQ(run.errors().find("did not end cleanly"), std::string::npos) << run.output();
    }
    EXPECT_EQ(capturesIn(documents).size(), 1u);
    EXPECT_GT(recordingIn(live).firstEventMs, second.lastRecordedMs);
}

// Pointed at an empty resource folder the program still runs, and says for
// each kind of resource it lacks what is missing and where it looked.
TEST(ProgramRunTest, MissingResourcesAreSaidOnceForEachKindWithTheFolderSearched)
{
    kite::test::TempFolder home;
    kite::test::TempFolder empty;
    ProgramRun run(home.path(), 2, {"MORVANE_SCOUT_RESOURCES=" + empty.path()});
    ASSERT_EQ(run.wait(), 0) << run.output();
    const std::string errors = run.errors();
    for (const char* kind : {"demo packet files", "localisation files", "interface fonts"}) {
        size_t lines = 0;
        for (size_t at = errors.find(kind); at != std::string::npos; at = errors.find(kind, at + 1)) {
            const size_t begin = errors.rfind('\n', at) + 1;
            const std::string line = errors.substr(begin, errors.find('\n', at) - begin);
            EXPECT_NE(line.find(empty.path() + "/"), std::string::npos) << line;
            ++lines;
        }
        EXPECT_EQ(lines, 1u) << kind << "\n" << errors;
    }
}

// The demo model and signal chosen with the settings editor are what the
// next launch plays: model 2 (a dual-band family 7 instrument) with the
// Wi-Fi signal records access points, which the default model never does.
TEST(ProgramRunTest, TheChosenDemoModelPlaysWithItsAccessPoints)
{
    kite::test::TempFolder home;
    const std::string live = home / "Documents/Tobrelin/TEMP/history.db";
    {
        ProgramRun first(home.path(), 2);
        ASSERT_EQ(first.wait(), 0) << first.output();
    }
    ASSERT_EQ(editSettings(home.path(), {"--demo-model", "2", "--demo-signal", "1"}), 0);

    ProgramRun run(home.path(), 300);
    ASSERT_TRUE(run.started());
    const pid_t pid = run.programPid();
    ASSERT_GT(pid, 0) << run.output();
    const bool accessPoints = waitFor([&] {
        return firstAnswer(live, "SELECT COUNT(*) FROM EVENTS WHERE event_type = 4;") > 0;
    });
    const int64_t product = firstAnswer(live, "SELECT product FROM HARDWARE_INFO ORDER BY id DESC LIMIT 1;");
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    run.wait();
    EXPECT_TRUE(accessPoints) << run.output();
    EXPECT_EQ(product, 7) << "the family of demo model 2";
}
