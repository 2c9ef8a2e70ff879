#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "CrashedHistoryPrinter.h"
#include "HistoryTestSupport.h"
#include "SqliteSleepWatch.h"
#include "history/CrashedHistory.h"
#include "history/HistoryDatabase.h"

namespace {

constexpr std::chrono::milliseconds shortBusyTimeout{200};

// A live history a session left without closing it, holding `sweeps`
// recorded sweeps.
void leaveCrashedRecording(const std::string& path, int sweeps)
{
    HistoryTestRecords records;
    HistoryDatabase history(records.sources());
    ASSERT_TRUE(history.create(path));
    history.close();
    HistorySql sql(path);
    for (int i = 0; i < sweeps; ++i)
        sql.insertEvent(1'750'000'000'000 + i, 2, 1);
}

std::string recordedSweeps(const std::string& path)
{
    return HistorySql(path).value("SELECT COUNT(*) FROM EVENTS WHERE event_type = 2");
}

size_t capturesIn(const std::string& folder)
{
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        count += entry.path().extension() == ".db";
    return count;
}

// Another program's connection that keeps every other one out of the file
// until it is released: a reader in exclusive locking mode, which keeps its
// lock once it has read, or a writer's exclusive transaction, held by a
// child process so that the lock is a real one between processes.
class ForeignLock {
public:
    enum class Kind { Reader, Writer };

    ForeignLock(const std::string& path, Kind kind)
    {
        int held[2];
        if (pipe(held) != 0 || pipe(release_) != 0)
            return;
        child_ = fork();
        if (child_ == 0) {
            close(held[0]);
            close(release_[1]);
            sqlite3* db = nullptr;
            const char* sql = kind == Kind::Reader ? "PRAGMA locking_mode = EXCLUSIVE; SELECT COUNT(*) FROM EVENTS;"
                                                   : "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE;";
            const bool locked = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                                sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
            const char answer = locked ? 'y' : 'n';
            char ignored = 0;
            if (write(held[1], &answer, 1) != 1 || read(release_[0], &ignored, 1) < 0)
                _exit(2);
            _exit(0);
        }
        close(held[1]);
        close(release_[0]);
        char answer = 0;
        locked_ = child_ > 0 && read(held[0], &answer, 1) == 1 && answer == 'y';
        close(held[0]);
    }
    ~ForeignLock() { release(); }
    ForeignLock(const ForeignLock&) = delete;
    ForeignLock& operator=(const ForeignLock&) = delete;

    bool locked() const { return locked_; }

    // Ends the holder, and with it its lock.
    void release()
    {
        if (child_ <= 0)
            return;
        close(release_[1]);
        waitpid(child_, nullptr, 0);
        child_ = -1;
    }

private:
    pid_t child_ = -1;
    int release_[2] = {-1, -1};
    bool locked_ = false;
};

} // namespace

// A crashed session's recording that another program holds locked past the
// wait: it is not taken for an empty file (which the next live history
// would replace) but stays in place, with every event, until a launch can
// read it and keeps it as a capture.
TEST(CrashedHistoryTest, ALockedRecordingStaysInPlaceUntilItCanBeRead)
{
    for (const ForeignLock::Kind kind : {ForeignLock::Kind::Reader, ForeignLock::Kind::Writer}) {
        SCOPED_TRACE(kind == ForeignLock::Kind::Reader ? "a reader" : "a writer");
        HistoryScratchFolder folder;
        const std::string live = folder.file("history.db");
        const std::string captures = folder.file("");
        leaveCrashedRecording(live, 7);

        ForeignLock lock(live, kind);
        ASSERT_TRUE(lock.locked());
        const CrashedHistory locked = keepCrashedHistory(live, captures, shortBusyTimeout);
        EXPECT_EQ(locked.outcome, CrashedHistory::Outcome::Unreadable);
        EXPECT_EQ(locked.reason, "database is locked");
        lock.release();
        ASSERT_TRUE(std::filesystem::is_regular_file(live));
        EXPECT_EQ(recordedSweeps(live), "7");
        EXPECT_EQ(capturesIn(captures), 1u) << "only the live history itself";

        const CrashedHistory kept = keepCrashedHistory(live, captures, shortBusyTimeout);
        ASSERT_EQ(kept.outcome, CrashedHistory::Outcome::Kept) << kept.reason;
        EXPECT_EQ(kept.recordedEvents, 7);
        EXPECT_EQ(recordedSweeps(kept.capturePath), "7");
    }
}

// A lock that another program lets go of while the launch waits (a reader
// polling the file, as a person's sqlite3 shell does) costs nothing.
TEST(CrashedHistoryTest, ALockReleasedWithinTheWaitLetsTheRecordingBeKept)
{
    HistoryScratchFolder folder;
    const std::string live = folder.file("history.db");
    leaveCrashedRecording(live, 3);
    ForeignLock lock(live, ForeignLock::Kind::Reader);
    ASSERT_TRUE(lock.locked());
    SqliteSleepWatch watch;
    ASSERT_TRUE(watch.watching());
    // A wait far longer than the test's steps take on a loaded machine: the
    // lock goes while the launch waits for it, not after it gave up.
    auto keeping = std::async(std::launch::async,
                              [&] { return keepCrashedHistory(live, folder.file(""), std::chrono::seconds(60)); });
    const bool waiting = watch.waitForSleep(std::chrono::seconds(60));
    lock.release();
    ASSERT_TRUE(waiting) << "the launch never waited for the lock";
    const CrashedHistory kept = keeping.get();
    ASSERT_EQ(kept.outcome, CrashedHistory::Outcome::Kept) << kept.reason;
    EXPECT_EQ(recordedSweeps(kept.capturePath), "3");
    EXPECT_FALSE(std::filesystem::exists(live));
}

// What is known to hold no recorded event is left to be replaced; what
// cannot be read through stays.
TEST(CrashedHistoryTest, OnlyAFileKnownToHoldNoRecordedEventIsLeftToBeReplaced)
{
    struct Case {
        const char* name;
        bool freshHistory; // a history as a launch creates it, else the bytes
        std::string bytes;
        CrashedHistory::Outcome outcome;
    };
    const Case cases[] = {
        {"a fresh history", true, "", CrashedHistory::Outcome::NothingToKeep},
        {"an empty file", false, "", CrashedHistory::Outcome::NothingToKeep},
        {"bytes of no database", false, std::string(8192, 'x'), CrashedHistory::Outcome::Unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HistoryScratchFolder folder;
        const std::string live = folder.file("history.db");
        if (c.freshHistory) {
            HistoryTestRecords records;
            HistoryDatabase history(records.sources());
            ASSERT_TRUE(history.create(live));
            history.close();
        } else {
            std::ofstream(live, std::ios::binary) << c.bytes;
        }
        const CrashedHistory found = keepCrashedHistory(live, folder.file(""), shortBusyTimeout);
        EXPECT_EQ(found.outcome, c.outcome) << found.reason;
        EXPECT_TRUE(std::filesystem::is_regular_file(live));
        if (c.outcome == CrashedHistory::Outcome::Unreadable) {
            EXPECT_EQ(found.reason, "file is not a database");
            EXPECT_EQ(std::filesystem::file_size(live), c.bytes.size());
        }
    }
}

// Whatever is at a name the recording or its log would take stays as it
// is, a person's file or one another program put there after the name was
// chosen: the recording takes the next free name, and a log that cannot
// follow it is said.
TEST(CrashedHistoryTest, AKeptRecordingNeverReplacesAFileAtItsName)
{
    struct Case {
        const char* name;
        const char* taken;    // the suffix of the capture's name taken first
        const char* keptName; // where the recording goes
    };
    const std::string name = crashedHistoryCaptureName(1'750'000'000'004);
    const std::string stem = name.substr(0, name.size() - 3);
    const Case cases[] = {
        {"the capture's name", ".db", "_2.db"},
        {"the name of its journal", ".db-journal", ".db"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HistoryScratchFolder folder;
        const std::string live = folder.file("history.db");
        leaveCrashedRecording(live, 5);
        // A journal that rolls nothing back (its header is zero), as a
        // write cut short at its start leaves it.
        std::ofstream(live + "-journal", std::ios::binary) << std::string(512, '\0');
        const std::string taken = folder.file(stem + c.taken);
        std::ofstream(taken) << "a person's file";

        const CrashedHistory kept = keepCrashedHistory(live, folder.file(""), shortBusyTimeout);
        ASSERT_EQ(kept.outcome, CrashedHistory::Outcome::Kept) << kept.reason;
        EXPECT_EQ(kept.capturePath, folder.file(stem + c.keptName));
        // Read before SQLite opens the capture, which would take a file at
        // its journal's name for a journal to roll back.
        std::string text;
        std::getline(std::ifstream(taken), text);
        EXPECT_EQ(text, "a person's file");
        const bool journalTaken = taken == kept.capturePath + "-journal";
        EXPECT_EQ(std::filesystem::exists(live + "-journal"), journalTaken) << "a journal not moved stays by its file";
        EXPECT_EQ(kept.reason.empty(), !journalTaken) << kept.reason;
        if (!journalTaken) {
            EXPECT_EQ(recordedSweeps(kept.capturePath), "5");
        }
    }
}
