#include "history/HistoryDatabase.h"
#include "history/HistoryEvent.h"

#include "ProgramRun.h"
#include "RunChecks.h"
#include "history/ScratchMount.h"

#include "../support/TempFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using run_checks::firstAnswer;
using run_checks::waitFor;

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

// Waits until the recording of the file satisfies the condition.
template <typename Condition>
bool waitForRecording(const std::string& path, Condition reached)
{
    return waitFor([&] { return reached(recordingIn(path)); });
}

// The window of a run that must end by itself but is closed by the test
// once it has what the test waits for.
constexpr int closeAfterUnlessClosed = 600;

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
        ProgramRun run(home.path(), closeAfterUnlessClosed);
        ASSERT_TRUE(run.started());
        const pid_t pid = run.programPid();
        ASSERT_GT(pid, 0) << run.output();
        ASSERT_TRUE(waitForRecording(live, [](const Recording& r) { return r.recorded >= 20; })) << run.output();
        ASSERT_EQ(kill(pid, SIGKILL), 0);
        run.wait();
        killed = recordingIn(live);
    }
    ASSERT_GE(killed.recorded, 20);
    ASSERT_TRUE(capturesIn(documents).empty());
    // The killed session's instance lock file stays, and blocks nothing.
    EXPECT_TRUE(std::filesystem::exists(documents + "/TEMP/instance.lock"));

    Recording second;
    {
        ProgramRun run(home.path(), closeAfterUnlessClosed);
        ASSERT_TRUE(run.started());
        // The clean run must record, or the last check proves nothing.
        ASSERT_TRUE(waitForRecording(live, [&](const Recording& r) {
            return r.recorded > 0 && r.firstEventMs > killed.lastRecordedMs;
        })) << run.output();
        ASSERT_EQ(run.close(), 0) << run.output();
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
    ASSERT_GT(second.recorded, 0);

    {
        ProgramRun run(home.path(), closeAfterUnlessClosed);
        ASSERT_TRUE(run.started());
        const bool replaced =
            waitForRecording(live, [&](const Recording& r) { return r.firstEventMs > second.lastRecordedMs; });
        ASSERT_EQ(run.close(), 0) << run.output();
        EXPECT_TRUE(replaced) << "after a clean exit the next launch replaces the live history";
        EXPECT_EQ(run.errors().find("did not end cleanly"), std::string::npos) << run.output();
    }
    EXPECT_EQ(capturesIn(documents).size(), 1u);
}

// A second start on the documents folder a running program uses ends with
// its own status and says why, leaving the running one's files alone: the
// first goes on recording into its live history and ends cleanly, and the
// next launch finds nothing to keep. The lock file's name is removed first:
// what a person does to it lets no second program in.
TEST(ProgramRunTest, ASecondInstanceOnTheSameFilesEndsWithoutTouchingThem)
{
    kite::test::TempFolder home;
    const std::string documents = home / "Documents/Tobrelin";
    const std::string live = documents + "/TEMP/history.db";
    ProgramRun first(home.path(), closeAfterUnlessClosed);
    ASSERT_TRUE(first.started());
    ASSERT_GT(first.programPid(), 0) << first.output();
    ASSERT_TRUE(waitForRecording(live, [](const Recording& r) { return r.recorded >= 5; })) << first.output();

    ASSERT_TRUE(std::filesystem::remove(documents + "/TEMP/instance.lock"));
    Recording meanwhile;
    {
        ProgramRun second(home.path(), 2, {}, "second");
        ASSERT_TRUE(second.started());
        EXPECT_EQ(second.wait(), 3) << second.output();
        EXPECT_NE(second.errors().find("Morvane Scout is already running on the files in " + documents + "/"),
                  std::string::npos)
            << second.output();
        EXPECT_EQ(second.errors().find("did not end cleanly"), std::string::npos) << second.output();
        meanwhile = recordingIn(live);
    }
    EXPECT_TRUE(capturesIn(documents).empty());
    EXPECT_TRUE(waitForRecording(live, [&](const Recording& r) { return r.recorded > meanwhile.recorded; }))
        << "the first program still records into its live history";
    ASSERT_EQ(first.close(), 0) << first.output();

    ProgramRun next(home.path(), 2, {}, "next");
    ASSERT_EQ(next.wait(), 0) << next.output();
    EXPECT_EQ(next.errors().find("did not end cleanly"), std::string::npos) << next.output();
    EXPECT_TRUE(capturesIn(documents).empty());
}

// --home FOLDER whose Documents is a link to nothing starts as the same link
// given through XDG_DOCUMENTS_DIR does: the window comes up and the line
// naming the link is said (on the screen and standard error), instead of an
// exit before any window.
TEST(ProgramRunTest, AHomeWhoseDocumentsIsALinkToNothingStartsAndNamesTheLink)
{
    kite::test::TempFolder home;
    const std::string gone = home / "gone";
    std::filesystem::create_directory_symlink(gone, home / "Documents");
    ProgramRun run(home.path(), 2);
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.wait(), 0) << run.output();
    EXPECT_NE(run.errors().find("The folder " + home / "Documents" + " is missing: it is a link to " + gone),
              std::string::npos)
        << run.output();
    EXPECT_FALSE(std::filesystem::exists(gone));
}

// A home partition filled to its last 200 KB: Mesa's on-disk shader cache
// would die with SIGBUS on the first shader compile. The program starts,
// plays its demo for its whole time, ends normally and says what it cannot
// write: the shader cache it turned off, the history and the settings.
TEST(ProgramRunTest, AFullHomeFolderStartsRunsTheDemoAndSaysWhatItCannotWrite)
{
    kite::test::TempFolder scratch;
    ScratchMount disk(scratch / "home", 4 << 20);
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason();
    const std::string home = scratch / "home";
    {
        struct statvfs space {};
        ASSERT_EQ(statvfs(home.c_str(), &space), 0);
        const long long free = static_cast<long long>(space.f_bavail) * static_cast<long long>(space.f_frsize);
        std::ofstream filler(disk.file("filler"), std::ios::binary);
        const std::vector<char> block(4096, 0);
        for (long long left = free - (200 << 10); left > 0; left -= 4096)
            filler.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    ProgramRun run(home, 5);
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.wait(), 0) << run.output();
    const std::string errors = run.errors();
    EXPECT_NE(errors.find("the GL shader cache is off for this session"), std::string::npos) << errors;
    EXPECT_NE(errors.find("fails: database or disk is full"), std::string::npos) << errors;
    EXPECT_NE(errors.find("could not write " + home + "/config/morvane-scout/defaults.plist"), std::string::npos)
        << errors;
}

// A logout's SIGTERM, a terminal's Ctrl-C (SIGINT) and a closed terminal's
// SIGHUP close the program as its window's close does: it exits 0 with the clean-shutdown mark written,
// so the next launch keeps no capture.
TEST(ProgramRunTest, TerminationSignalsCloseTheProgramCleanly)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        kite::test::TempFolder home;
        const std::string documents = home / "Documents/Tobrelin";
        const std::string live = documents + "/TEMP/history.db";
        ProgramRun run(home.path(), 300);
        ASSERT_TRUE(run.started());
        const pid_t pid = run.programPid();
        ASSERT_GT(pid, 0) << run.output();
        ASSERT_TRUE(waitForRecording(live, [](const Recording& r) { return r.recorded >= 5; })) << run.output();
        ASSERT_EQ(kill(pid, signal), 0);
        EXPECT_EQ(run.wait(), 0) << run.output();
        EXPECT_TRUE(std::filesystem::exists(documents + "/TEMP/clean-shutdown")) << run.output();
        EXPECT_FALSE(std::filesystem::exists(live + "-wal")) << "the history was closed";

        ProgramRun next(home.path(), 2);
        ASSERT_EQ(next.wait(), 0) << next.output();
        EXPECT_EQ(next.errors().find("did not end cleanly"), std::string::npos) << next.output();
        EXPECT_TRUE(capturesIn(documents).empty());
    }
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
    for (const std::string kind : {"demo packet files", "localisation files", "interface fonts", "shaders"}) {
        const std::string said = kind + " not found";
        size_t lines = 0;
        for (size_t at = errors.find(said); at != std::string::npos; at = errors.find(said, at + 1)) {
            const size_t begin = errors.rfind('\n', at) + 1;
            const std::string line = errors.substr(begin, errors.find('\n', at) - begin);
            EXPECT_NE(line.find(empty.path() + "/"), std::string::npos) << line;
            ++lines;
        }
        EXPECT_EQ(lines, 1u) << kind << "\n" << errors;
    }
}

namespace {

size_t linesWith(const std::string& text, const std::string& part)
{
    size_t lines = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++lines;
    return lines;
}

std::string bytesOf(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void replaceFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Bytes that are no resource of any kind, the same in every run.
std::string noise(size_t size)
{
    std::string bytes(size, '\0');
    uint32_t state = 2463534242u;
    for (char& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state | 1u); // odd: never the sync byte 0xAA, never a NUL
    }
    return bytes;
}

} // namespace

// A damaged install: a toolbar image cut to half its bytes, an empty demo
// file and one of random bytes, a font and a shader replaced by noise. The
// program runs on and says each damaged file by name in the resource check;
// the font again in one line however many labels use it, the shader again
// with the translator's message and none of its bytes.
TEST(ProgramRunTest, ADamagedResourceFolderIsSaidFileByFile)
{
    kite::test::TempFolder home;
    kite::test::TempFolder copy;
    const std::string root = copy / "res";
    std::filesystem::copy(SCOUT_RESOURCE_ROOT, root, std::filesystem::copy_options::recursive);
    const std::string image = root + "/desktop/sd/SpectrumIconUnselected.png";
    const std::string whole = bytesOf(image);
    replaceFile(image, whole.substr(0, whole.size() / 2));
    replaceFile(root + "/packets/Sondu6E/Sondu6E_spectrumWifi.bin", "");
    replaceFile(root + "/packets/Sondu/Sondu_spectrumNone.bin", noise(6240));
    const std::string font = "fonts/mplus-TESTFLIGHT-063/mplus-1c-bold.ttf";
    replaceFile(root + "/" + font, noise(50000));
    replaceFile(root + "/shaders/WaterfallShader.fsh", noise(3000));

    ProgramRun run(home.path(), 4, {"MORVANE_SCOUT_RESOURCES=" + root});
    ASSERT_EQ(run.wait(), 0) << run.output();
    const std::string errors = run.errors();
    EXPECT_EQ(
        linesWith(errors, "images missing or not decodable in " + root + "/: desktop/sd/SpectrumIconUnselected.png\n"),
        1u)
        << errors;
    EXPECT_EQ(
        linesWith(errors, "demo files that hold no whole packet in " + root +
                              "/: packets/Sondu/Sondu_spectrumNone.bin, packets/Sondu6E/Sondu6E_spectrumWifi.bin\n"),
        1u)
        << errors;
    EXPECT_EQ(linesWith(errors, "fonts FreeType cannot read in " + root + "/: " + font + "\n"), 1u) << errors;
    EXPECT_EQ(linesWith(errors, font), 2u) << errors;
    EXPECT_EQ(linesWith(errors, "Label: "), 1u) << "the font is the labels' one line: " << errors;
    EXPECT_EQ(linesWith(errors, "shaders that do not compile in " + root + "/: shaders/WaterfallShader.fsh\n"), 1u)
        << errors;
    EXPECT_EQ(linesWith(errors, "The shader shaders/WaterfallShader.fsh does not translate: ERROR"), 1u) << errors;
    EXPECT_EQ(errors.find(noise(3000).substr(0, 16)), std::string::npos) << "the shader's bytes are not printed";
    EXPECT_EQ(linesWith(errors, "Missing resources"), 0u) << errors;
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
    const bool accessPoints =
        waitFor([&] { return firstAnswer(live, "SELECT COUNT(*) FROM EVENTS WHERE event_type = 4;") > 0; });
    const int64_t product = firstAnswer(live, "SELECT product FROM HARDWARE_INFO ORDER BY id DESC LIMIT 1;");
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    run.wait();
    EXPECT_TRUE(accessPoints) << run.output();
    EXPECT_EQ(product, 7) << "the family of demo model 2";
}
