#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "HistoryTestSupport.h"
#include "history/HistoryDatabase.h"
#include "history/HistoryDatabaseConnection.h"
#include "history/UnfinishedCaptures.h"

namespace {

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool endsInDb(const std::string& name) { return name.size() > 3 && name.compare(name.size() - 3, 3, ".db") == 0; }

// Holds an exclusive lock on a rollback-journal database until killed, so
// that every reader of it waits; says on the pipe when the lock is held.
[[noreturn]] void lockUntilKilled(const std::string& path, int reportFd)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(db, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr) != SQLITE_OK) {
        _exit(2);
    }
    const char held = 1;
    if (write(reportFd, &held, 1) != 1) {
        _exit(3);
    }
    for (;;) {
        pause();
    }
}

void killAndReap(pid_t child)
{
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
}

// A source whose readers wait while a locker process holds it: a save of it
// stops half-way until the locker is killed.
class HeldSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HistoryTestRecords records;
        HistoryDatabase history(records.sources());
        ASSERT_TRUE(history.create(source));
        const float levels[4] = {1, 2, 3, 4};
        for (int i = 0; i < 50; ++i) {
            history.insertSpectrumEvent(levels, 4, 0);
        }
        history.close();
        ASSERT_EQ(HistorySql(source).value("PRAGMA journal_mode=DELETE;"), "delete");
        before = namesIn(folder);

        int report[2];
        ASSERT_EQ(pipe(report), 0);
        locker = fork();
        ASSERT_GE(locker, 0);
        if (locker == 0) {
            close(report[0]);
            lockUntilKilled(source, report[1]);
        }
        close(report[1]);
        char held = 0;
        ASSERT_EQ(read(report[0], &held, 1), 1);
        close(report[0]);
    }
    void TearDown() override
    {
        for (const pid_t child : {saver, locker}) {
            if (child > 0) {
                killAndReap(child);
            }
        }
    }

    // Starts a save of the whole source as survey.db and returns once it
    // has begun writing (a new name is in the folder). The save's exit
    // status is 0 when it succeeded, else 1, or 2 with errno EEXIST.
    void startSave()
    {
        saver = fork();
        if (saver == 0) {
            HistoryDatabaseConnection destination(HistorySources{});
            errno = 0;
            const bool saved = destination.exportFrom(source, HistoryFileAccess::update, folder + "survey.db", -1, -1);
            _exit(saved ? 0 : errno == EEXIST ? 2 : 1);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (namesIn(folder) == before && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::vector<std::string> addedNames() const
    {
        std::vector<std::string> added;
        for (const std::string& name : namesIn(folder)) {
            if (std::find(before.begin(), before.end(), name) == before.end()) {
                added.push_back(name);
            }
        }
        return added;
    }

    HistoryScratchFolder scratch;
    std::string source = scratch.file("history.db");
    std::string folder = std::filesystem::path(source).parent_path().string() + "/";
    std::vector<std::string> before;
    pid_t locker = -1;
    pid_t saver = -1;
};

// A save killed while it copies leaves nothing a capture picker offers (no
// ".db" name), and what it left is removed at the next launch.
TEST_F(HeldSourceTest, AKilledSaveLeavesNoCaptureAndItsLeftoversGoAtLaunch)
{
    startSave();
    killAndReap(saver);
    saver = -1;

    const std::vector<std::string> added = addedNames();
    ASSERT_FALSE(added.empty()) << "the save never began";
    for (const std::string& name : added) {
        EXPECT_FALSE(endsInDb(name)) << name;
        EXPECT_TRUE(unfinishedCaptures::isUnfinishedName(name)) << name;
    }

    // A person's files, whatever they are called, stay.
    std::ofstream(folder + ".capture-keep.db").put('x');
    std::ofstream(folder + "capture-ABCDEF.unfinished").put('x');
    EXPECT_EQ(unfinishedCaptures::removeLeftovers(folder), static_cast<int>(added.size()));
    std::vector<std::string> expected = before;
    expected.push_back(".capture-keep.db");
    expected.push_back("capture-ABCDEF.unfinished");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(folder), expected);
}

// A file that takes the capture's name while the save runs is kept, and the
// save says the name is taken.
TEST_F(HeldSourceTest, ANameTakenDuringTheSaveIsNotReplaced)
{
    startSave();
    std::ofstream(folder + "survey.db") << "keep me";
    killAndReap(locker);
    locker = -1;
    int status = 0;
    ASSERT_EQ(waitpid(saver, &status, 0), saver);
    saver = -1;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    std::ifstream kept(folder + "survey.db");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()), "keep me");
    EXPECT_EQ(addedNames(), (std::vector<std::string>{"survey.db"}));
}

TEST(CaptureKilledSaveTest, UnfinishedNamesAreOnlyTheSavesOwn)
{
    const struct {
        const char* name;
        bool unfinished;
    } cases[] = {
        {".capture-a1B2c3.unfinished", true},
        {".capture-a1B2c3.unfinished-journal", true},
        {".capture-a1B2c3.unfinished-wal", true},
        {".capture-a1B2c3.unfinished.db", false},
        {".capture-a1B2c.unfinished", false},
        {".capture-a1B2c3d.unfinished", false},
        {"capture-a1B2c3.unfinished", false},
        {".capture-a1B2c3.unfinished-other", false},
        {"survey.db", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(unfinishedCaptures::isUnfinishedName(c.name), c.unfinished) << c.name;
    }
}

} // namespace
