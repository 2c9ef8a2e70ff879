#include "history/HistoryDatabase.h"
#include "history/HistoryEvent.h"
#include "platform/Application.h"

#include "ProgramRun.h"
#include "RunChecks.h"
#include "history/ScratchMount.h"

#include "../support/TempFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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

// The start after a session that ended without closing: its recording is
// kept whole as a capture, said so, and the new live history starts empty.
// The new session's recording, closed cleanly.
Recording expectNextStartKeeps(const std::string& home, const Recording& ended)
{
    const std::string documents = home + "/Documents/Tobrelin";
    const std::string live = documents + "/TEMP/history.db";
    Recording second;
    ProgramRun run(home, closeAfterUnlessClosed);
    EXPECT_TRUE(run.started());
    // The clean run must record, or the last check proves nothing.
    EXPECT_TRUE(waitForRecording(live, [&](const Recording& r) {
        return r.recorded > 0 && r.firstEventMs > ended.lastRecordedMs;
    })) << run.output();
    EXPECT_EQ(run.close(), 0) << run.output();
    const std::vector<std::string> captures = capturesIn(documents);
    if (captures.size() != 1u) {
        ADD_FAILURE() << captures.size() << " captures: " << run.output();
        return second;
    }
    EXPECT_NE(run.errors().find("kept in the capture " + captures[0]), std::string::npos) << run.output();
    EXPECT_EQ(run.errors().find("Missing resources"), std::string::npos) << run.output();

    HistoryDatabase capture;
    EXPECT_TRUE(capture.open(captures[0]));
    const std::vector<HistoryEvent> events = capture.readAllEvents(false);
    const auto recorded = std::count_if(events.begin(), events.end(), [](const HistoryEvent& e) {
        return e.type == HistoryEventType::SpectrumSweep || e.type == HistoryEventType::PowerTrace ||
               e.type == HistoryEventType::AccessPointList;
    });
    EXPECT_EQ(recorded, ended.recorded);
    EXPECT_EQ(capture.latestTimestamp(), ended.lastRecordedMs);
    capture.close();

    second = recordingIn(live);
    EXPECT_GT(second.firstEventMs, ended.lastRecordedMs) << "the new live history starts empty";
    return second;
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

    const Recording second = expectNextStartKeeps(home.path(), killed);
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

// The program on an X server of the test's own, both children of the test,
// so that the test can end the server under the program and read the
// program's own exit status. Its standard error is kept in the home folder.
class OwnDisplayRun {
public:
    explicit OwnDisplayRun(const std::string& home) : errors_(home + "/own-display.err")
    {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        const std::string fd = std::to_string(ready[1]);
        std::vector<std::string> server = {"Xvfb", "-displayfd", fd, "-screen", "0", "1280x800x24", "-nolisten", "tcp"};
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addclose(&files, ready[0]);
        posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
        std::vector<char*> argv = pointersOf(server);
        if (posix_spawnp(&server_, "Xvfb", &files, nullptr, argv.data(), environ) != 0)
            server_ = -1;
        posix_spawn_file_actions_destroy(&files);
        close(ready[1]);
        // The server writes the number and its newline apart and ends at
        // once when the newline finds the pipe closed: the whole line is
        // read before the pipe is let go.
        std::string number;
        char c = 0;
        while (server_ > 0 && number.size() < 16) {
            const ssize_t got = read(ready[0], &c, 1);
            if (got < 0 && errno == EINTR)
                continue;
            if (got != 1 || c == '\n')
                break;
            number.push_back(c);
        }
        close(ready[0]);
        if (c != '\n' || number.empty())
            return;
        display_ = ":" + std::to_string(std::atoi(number.c_str()));
        std::vector<std::string> program = {ProgramRun::program(), "--home", home, "--close-after",
                                            std::to_string(closeAfterUnlessClosed)};
        std::vector<std::string> environment = {"DISPLAY=" + display_};
        for (char** entry = environ; *entry != nullptr; ++entry)
            if (std::strncmp(*entry, "DISPLAY=", 8) != 0)
                environment.emplace_back(*entry);
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&files, 2, errors_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        argv = pointersOf(program);
        std::vector<char*> envp = pointersOf(environment);
        if (posix_spawn(&program_, argv[0], &files, nullptr, argv.data(), envp.data()) != 0)
            program_ = -1;
        posix_spawn_file_actions_destroy(&files);
    }
    ~OwnDisplayRun()
    {
        for (pid_t* child : {&program_, &server_})
            if (*child > 0) {
                kill(*child, SIGKILL);
                waitpid(*child, nullptr, 0);
            }
    }
    OwnDisplayRun(const OwnDisplayRun&) = delete;
    OwnDisplayRun& operator=(const OwnDisplayRun&) = delete;

    bool started() const { return program_ > 0; }
    // Ends the X server, as a display that goes away does.
    bool endServer()
    {
        if (server_ <= 0 || kill(server_, SIGTERM) != 0)
            return false;
        waitpid(server_, nullptr, 0);
        server_ = -1;
        return true;
    }
    // The program's exit status; -1 when it did not exit by itself within
    // a minute (a signal, a hang).
    int waitForProgram()
    {
        int status = 0;
        const bool ended = waitFor([&] { return waitpid(program_, &status, WNOHANG) == program_; });
        if (!ended)
            return -1;
        program_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string errors() const
    {
        std::ifstream file(errors_, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

private:
    static std::vector<char*> pointersOf(std::vector<std::string>& strings)
    {
        std::vector<char*> result;
        for (std::string& text : strings)
            result.push_back(text.data());
        result.push_back(nullptr);
        return result;
    }

    std::string errors_;
    std::string display_;
    pid_t server_ = -1;
    pid_t program_ = -1;
};

// The display going away under a recording program (its X server ended)
// ends it as a kill does, without a crash: the link stops, the live history
// closes, stderr says so, the status says the display was lost, and the
// next start keeps the recording as a capture.
TEST(ProgramRunTest, ADisplayThatGoesAwayEndsTheProgramAndTheNextStartKeepsItsRecording)
{
    kite::test::TempFolder home;
    const std::string live = home / "Documents/Tobrelin/TEMP/history.db";
    Recording ended;
    {
        OwnDisplayRun run(home.path());
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(waitForRecording(live, [](const Recording& r) { return r.recorded >= 20; })) << run.errors();
        ASSERT_TRUE(run.endServer());
        EXPECT_EQ(run.waitForProgram(), kite::Application::displayLostExitStatus) << run.errors();
        EXPECT_NE(run.errors().find("went away"), std::string::npos) << run.errors();
        for (const char* crash : {"AddressSanitizer", "runtime error", "syntax error"})
            EXPECT_EQ(run.errors().find(crash), std::string::npos) << run.errors();
        ended = recordingIn(live);
    }
    ASSERT_GE(ended.recorded, 20);
    expectNextStartKeeps(home.path(), ended);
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

namespace {

size_t linesWith(const std::string& text, const std::string& part)
{
    size_t lines = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++lines;
    return lines;
}

} // namespace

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
    EXPECT_EQ(linesWith(errors, "The resources are read from " + empty.path() +
                                    "/, the folder MORVANE_SCOUT_RESOURCES names\n"),
              1u)
        << errors;
}

// The program file copied alone to another folder has no resource folder:
// one line says so, naming every place it looked in (its own res folder,
// the installed share folder and the variable that may name another), in
// place of a line for each kind of resource; the same for a variable
// naming a folder that is not there.
TEST(ProgramRunTest, WithoutAResourceFolderOneLineNamesEveryPlaceLookedIn)
{
    kite::test::TempFolder home;
    kite::test::TempFolder copy;
    std::filesystem::create_directories(copy.path() + "/bin");
    const std::string program = copy.path() + "/bin/morvane-scout";
    std::filesystem::copy_file(ProgramRun::program(), program);
    const std::string beside = copy.path() + "/bin/res/";
    const std::string installed = copy.path() + "/share/morvane-scout/";
    const std::string gone = copy.path() + "/gone";
    const struct {
        std::string variable;
        std::string said;
    } cases[] = {
        {"", "No resource folder was found, so the window has no texts, fonts or images. The program looked in " +
                 beside + " (its own res folder) and in " + installed +
                 " (the installed share folder); MORVANE_SCOUT_RESOURCES, which may name another folder, is not set\n"},
        {gone, "The resource folder " + gone +
                   "/ that MORVANE_SCOUT_RESOURCES names does not exist, so the window has "
                   "no texts, fonts or images. Without the variable the program looks in " +
                   beside + " (its own res folder) and in " + installed + " (the installed share folder)\n"},
    };
    for (const auto& c : cases) {
        ProgramRun run(home.path(), 2, {"MORVANE_SCOUT_RESOURCES=" + c.variable}, "alone", ProgramRun::usualDotsPerInch,
                       program);
        ASSERT_EQ(run.wait(), 0) << run.output();
        const std::string errors = run.errors();
        EXPECT_EQ(linesWith(errors, c.said), 1u) << errors;
        EXPECT_EQ(linesWith(errors, "Missing resources"), 0u) << errors;
        EXPECT_EQ(linesWith(errors, "Damaged resources"), 0u) << errors;
    }
}

namespace {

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
// They are chosen on a fresh home, one the program never started on: the
// editor writes the defaults a first launch would, then the choice.
TEST(ProgramRunTest, TheChosenDemoModelPlaysWithItsAccessPoints)
{
    kite::test::TempFolder home;
    const std::string live = home / "Documents/Tobrelin/TEMP/history.db";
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
