#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "../../support/OwnProcess.h"
#include "../../support/RefusedRenameFlag.h"
#include "HistoryTestSupport.h"
#include "history/HistoryDatabase.h"
#include "history/HistoryWorkControl.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

class CaptureExportTest : public ::testing::Test {
protected:
    // A source whose in-range events (1000..2000 ms) refer to settings rows
    // 7 and 9, which refer to hardware rows 3 and 4. Events outside the range
    // refer to row 8 and to the row the file was created with.
    void SetUp() override
    {
        ASSERT_TRUE(source.create(sourcePath));
        HistorySql sql(sourcePath);
        ASSERT_TRUE(sql.run("INSERT INTO HARDWARE_INFO(product) VALUES (2), (3), (4);"
                            "INSERT INTO APP_STATE(id, hardware_id, internal_atten_index, external_atten, display_mode)"
                            " VALUES (7, 3, 0, 0, 1), (8, 4, 0, 0, 1), (9, 4, 0, 0, 1);"));
        sql.insertEvent(999, 2, 8, {1});
        sql.insertEvent(1000, 2, 7, {2});
        sql.insertEvent(1500, 4, 9, {0, 1, 0, 0});
        sql.insertEvent(2000, 2, 9, {3});
        sql.insertEvent(2001, 2, 8, {4});
    }

    HistoryScratchFolder folder;
    HistoryTestRecords records;
    std::string sourcePath = folder.file("history.db");
    std::string capturePath = folder.file("capture.db");
    HistoryDatabase source{records.sources()};
};

TEST_F(CaptureExportTest, CopiesTheRangeWithItsRowsRenumberedFromOne)
{
    ASSERT_TRUE(source.exportRange(capturePath, 1000, 2000));

    HistorySql capture(capturePath);
    EXPECT_EQ(
        capture.rows("SELECT id, timestamp, event_type, appstate_index, hex(data) FROM EVENTS"),
        (Rows{{"1", "1000", "2", "1", "02"}, {"2", "1500", "4", "3", "00010000"}, {"3", "2000", "2", "3", "03"}}));
    EXPECT_EQ(capture.rows("SELECT id, hardware_id FROM APP_STATE"), (Rows{{"1", "1"}, {"3", "2"}}));
    EXPECT_EQ(capture.rows("SELECT id, product FROM HARDWARE_INFO"), (Rows{{"1", "3"}, {"2", "4"}}));
    EXPECT_EQ(capture.rows("SELECT name, seq FROM sqlite_sequence ORDER BY name"),
              (Rows{{"APP_STATE", "3"}, {"EVENTS", "3"}, {"HARDWARE_INFO", "2"}}));
    EXPECT_EQ(capture.value("SELECT COUNT(*) FROM INFO"), "3");
    EXPECT_EQ(capture.value("PRAGMA integrity_check"), "ok");

    // The source is untouched, and the capture opens for replay.
    EXPECT_EQ(HistorySql(sourcePath).value("SELECT COUNT(*) FROM EVENTS"), "6");
    HistoryDatabase replay(records.sources());
    ASSERT_TRUE(replay.open(capturePath));
    EXPECT_EQ(replay.earliestTimestamp(), 1000);
    EXPECT_EQ(replay.latestTimestamp(), 2000);
    EXPECT_EQ(replay.readAppState(3).hardwareId, 2);
}

// A capture is written in 16 KB pages, where its large events take fewer
// overflow pages than in SQLite's usual 4 KB ones.
TEST_F(CaptureExportTest, ACaptureIsWrittenIn16KBPages)
{
    ASSERT_TRUE(source.exportRange(capturePath, 1000, 2000));
    EXPECT_EQ(HistorySql(capturePath).value("PRAGMA page_size"), "16384");
    EXPECT_EQ(HistorySql(sourcePath).value("PRAGMA page_size"), "4096") << "the live history keeps its own";
}

// A replayed capture is anyone's file: one cut short while a save of it runs
// fails the save. Read through a map it would end the program with SIGBUS at
// the first mapped page past the new end; so it is read through calls.
TEST_F(CaptureExportTest, ACaptureCutShortDuringASaveOfItFailsTheSave)
{
    // More events than an export's step of ids and than its caches hold, so
    // that the save reads the file again after its first step.
    HistorySql sql(sourcePath);
    ASSERT_TRUE(sql.run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 48000) "
                        "INSERT INTO EVENTS(timestamp, event_type, appstate_index, data) "
                        "SELECT 3000 + i, 2, 9, randomblob(1024) FROM n;"));
    ASSERT_TRUE(source.exportRange(capturePath, -1, -1));
    kite::test::expectCleanRunInOwnProcess([&] {
        HistoryDatabase replayed(records.sources());
        ASSERT_TRUE(replayed.open(capturePath));
        HistoryWorkControl control;
        const std::string again = folder.file("again.db");
        bool saved = true;
        std::thread save([&] { saved = replayed.exportRange(again, -1, -1, &control); });
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (control.done.load() == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        EXPECT_GT(control.done.load(), 0) << "the save's first step never ended";
        EXPECT_LT(control.done.load(), control.total.load()) << "the save ended before the cut";
        EXPECT_EQ(::truncate(capturePath.c_str(), 16384), 0);
        save.join();
        EXPECT_FALSE(saved);
        EXPECT_FALSE(std::filesystem::exists(again)) << "a failed save leaves nothing";
    });
}

// A range's events are found by bisection on the ids where the stamps rise,
// and a replayed capture's are copied by id alone: the range holds every
// event of its ends' repeated stamps and nothing outside them, whichever way
// the source was opened, and a source that steps back is still cut by its
// stamps.
TEST(CaptureExportRangeTest, TheRangeHoldsExactlyTheEventsStampedInIt)
{
    const struct {
        const char* name;
        std::vector<int64_t> stamps;
        Rows saved;
    } cases[] = {
        {"in order, stamps repeated at both ends",
         {999, 1000, 1000, 1500, 2000, 2000, 2001},
         {{"1000"}, {"1000"}, {"1500"}, {"2000"}, {"2000"}}},
        {"stepping back inside the range and after it",
         {999, 1000, 2500, 1500, 2000, 2001, 500},
         {{"1000"}, {"1500"}, {"2000"}}},
    };
    HistoryScratchFolder folder;
    HistoryTestRecords records;
    for (const auto& c : cases) {
        const std::string sourcePath = folder.file(std::string(c.name) + ".db");
        ASSERT_TRUE(HistoryDatabase(records.sources()).create(sourcePath));
        {
            // The file's own first event before every other, so that only
            // the case's stamps decide the order; in one file, without its
            // log, as a capture is.
            HistorySql sql(sourcePath);
            ASSERT_TRUE(sql.run("UPDATE EVENTS SET timestamp = 0;"));
            for (const int64_t stamp : c.stamps) {
                sql.insertEvent(stamp, 2, 1, {1});
            }
            ASSERT_TRUE(sql.run("PRAGMA journal_mode = DELETE;"));
        }
        for (const HistoryFileAccess access : {HistoryFileAccess::replay, HistoryFileAccess::update}) {
            SCOPED_TRACE(std::string(c.name) + (access == HistoryFileAccess::replay ? ", replayed" : ", live"));
            HistoryDatabase source(records.sources());
            ASSERT_TRUE(source.open(sourcePath, access));
            const std::string capturePath =
                folder.file(std::string(c.name) + (access == HistoryFileAccess::replay ? " replayed" : " live"));
            ASSERT_TRUE(source.exportRange(capturePath, 1000, 2000));
            source.close();
            HistorySql capture(capturePath);
            EXPECT_EQ(capture.rows("SELECT timestamp FROM EVENTS ORDER BY id"), c.saved);
            EXPECT_EQ(capture.value("SELECT MIN(id) FROM EVENTS"), "1");
        }
    }
}

TEST_F(CaptureExportTest, NegativeBoundExportsEveryEventAndEveryRowTheyReferTo)
{
    ASSERT_TRUE(source.exportRange(capturePath, -1, 2000));
    HistorySql capture(capturePath);
    EXPECT_EQ(capture.value("SELECT COUNT(*) FROM EVENTS"), "6");
    EXPECT_EQ(capture.rows("SELECT id, hardware_id FROM APP_STATE"),
              (Rows{{"1", "1"}, {"7", "3"}, {"8", "4"}, {"9", "4"}}));
    EXPECT_EQ(capture.rows("SELECT id, product FROM HARDWARE_INFO"), (Rows{{"1", "0"}, {"3", "3"}, {"4", "4"}}));
}

TEST_F(CaptureExportTest, EmptyRangeYieldsAValidCaptureWithInfoRowsOnly)
{
    ASSERT_TRUE(source.exportRange(capturePath, 3000, 4000));
    HistorySql capture(capturePath);
    EXPECT_EQ(capture.value("SELECT COUNT(*) FROM INFO"), "3");
    EXPECT_EQ(capture.value("SELECT (SELECT COUNT(*) FROM EVENTS) + (SELECT COUNT(*) FROM APP_STATE)"
                            " + (SELECT COUNT(*) FROM HARDWARE_INFO)"),
              "0");
    // It holds nothing to replay, and a replay says so.
    HistoryDatabase replay(records.sources());
    EXPECT_FALSE(replay.open(capturePath));
    EXPECT_EQ(replay.lastOpenProblem(), HistoryOpenProblem::noRecordedEvents);
    ASSERT_TRUE(replay.open(capturePath, HistoryFileAccess::update));
    EXPECT_EQ(replay.latestTimestamp(), -1);
}

TEST_F(CaptureExportTest, AnExportNeverReplacesAFile)
{
    ASSERT_TRUE(source.exportRange(capturePath, -1, -1));
    const std::string second = folder.file("second.db");
    ASSERT_TRUE(source.exportRange(second, 2000, 2001));
    EXPECT_EQ(HistorySql(second).rows("SELECT id, timestamp, appstate_index FROM EVENTS"),
              (Rows{{"1", "2000", "2"}, {"2", "2001", "1"}}));

    errno = 0;
    EXPECT_FALSE(source.exportRange(capturePath, 2000, 2001));
    EXPECT_EQ(errno, EEXIST);
    HistorySql capture(capturePath);
    EXPECT_EQ(capture.value("SELECT COUNT(*) FROM EVENTS"), "6");
    EXPECT_EQ(capture.value("SELECT COUNT(*) FROM INFO"), "3");
}

// On a folder that refuses the no-replace flag (NFS, FUSE without rename2)
// the export still takes its name whole, still never over a file, and
// leaves no temporary file behind.
TEST_F(CaptureExportTest, AFolderThatRefusesTheNoReplaceFlagStillGetsTheWholeCapture)
{
    const kite::test::RefusedRenameFlag refusal;
    ASSERT_TRUE(source.exportRange(capturePath, -1, -1));
    HistorySql capture(capturePath);
    EXPECT_EQ(capture.value("SELECT COUNT(*) FROM EVENTS"), "6");
    EXPECT_EQ(capture.value("PRAGMA integrity_check"), "ok");

    errno = 0;
    EXPECT_FALSE(source.exportRange(capturePath, 2000, 2001));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(capture.value("SELECT COUNT(*) FROM EVENTS"), "6");
    for (const auto& entry : std::filesystem::directory_iterator(folder.file("")))
        EXPECT_EQ(entry.path().filename().string().find(".unfinished"), std::string::npos) << entry.path();
}

// A capture holds the site's network names: a new one is the owner's
// only, whatever the umask, like the live file it came from.
TEST_F(CaptureExportTest, ANewCaptureIsReadableByItsOwnerOnly)
{
    const mode_t previous = ::umask(022);
    const bool exported = source.exportRange(capturePath, 1000, 2000);
    ::umask(previous);
    ASSERT_TRUE(exported);
    for (const std::string& file : {sourcePath, capturePath}) {
        SCOPED_TRACE(file);
        struct stat status {};
        ASSERT_EQ(::stat(file.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u);
    }
}

TEST(CaptureExportPathTest, SourcePathWithSingleQuotesIsAttached)
{
    HistoryScratchFolder folder;
    HistoryTestRecords records;
    std::filesystem::create_directory(folder.file("it's"));
    const std::string sourcePath = folder.file("it's/o'clock ''x.db");
    HistoryDatabase source(records.sources());
    ASSERT_TRUE(source.create(sourcePath));
    ASSERT_TRUE(source.exportRange(folder.file("capture.db"), -1, -1));
    EXPECT_EQ(HistorySql(folder.file("capture.db")).value("SELECT COUNT(*) FROM EVENTS"), "1");
}

TEST_F(CaptureExportTest, RefusedExportsWriteNothing)
{
    const std::string sameFile = folder.file("./history.db");
    const std::string link = folder.file("link.db");
    std::filesystem::create_symlink(sourcePath, link);
    const std::string refused[] = {"", sourcePath, sameFile, link, folder.file("missing/capture.db")};
    for (const std::string& destination : refused) {
        EXPECT_FALSE(source.exportRange(destination, -1, -1)) << destination;
    }
    EXPECT_EQ(HistorySql(sourcePath).value("SELECT COUNT(*) FROM EVENTS"), "6");
    EXPECT_FALSE(std::filesystem::exists(folder.file("missing")));

    HistoryDatabase closed(records.sources());
    EXPECT_FALSE(closed.exportRange(capturePath, -1, -1));
    EXPECT_FALSE(std::filesystem::exists(capturePath));
}

TEST(CaptureExportFailureTest, FailedCopyLeavesNothingBehind)
{
    HistoryScratchFolder folder;
    HistoryTestRecords records;
    // An event larger than the history ever writes: a connection refuses to
    // read it, so the copy fails half-way.
    const std::string sourcePath = folder.file("history.db");
    HistoryDatabase source(records.sources());
    ASSERT_TRUE(source.create(sourcePath));
    const float levels[2] = {1, 2};
    source.insertSpectrumEvent(levels, 2, 0);
    HistorySql(sourcePath).insertEvent(5000, 2, 1, std::vector<uint8_t>(5'000'000, 7));

    const std::string capturePath = folder.file("capture.db");
    EXPECT_FALSE(source.exportRange(capturePath, -1, -1));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(sourcePath).parent_path())) {
        left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"history.db", "history.db-shm", "history.db-wal"}));
}

} // namespace
