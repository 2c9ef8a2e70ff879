#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "HistoryTestSupport.h"
#include "ScratchMount.h"
#include "history/HistoryDatabase.h"

// Writes that fail on a real filesystem: a disk that fills up under the
// writer, and a folder that is read-only.

namespace {

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

class HistoryWriteFailureTest : public ::testing::Test {
protected:
    HistoryScratchFolder folder;
    HistoryTestRecords records;
    HistoryDatabase history{records.sources()};
    std::vector<HistoryWriteStatus> seen;
    std::vector<float> sweep = std::vector<float>(4096, -50.0f);

    void insertSweep() { history.insertSpectrumEvent(sweep.data(), static_cast<int>(sweep.size()), 0); }
};

TEST_F(HistoryWriteFailureTest, AFullDiskIsSaidOnceRemindedAndItsEndSaid)
{
    ScratchMount disk(folder.file("disk"), 2 << 20);
    if (!disk.mounted()) {
        GTEST_SKIP() << disk.reason();
    }
    const std::string path = disk.file("history.db");
    ASSERT_TRUE(history.create(path));
    history.setStatusObserver([this](const HistoryWriteStatus& status) { seen.push_back(status); });
    insertSweep();
    EXPECT_TRUE(seen.empty());

    disk.fill("filler");
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    // The log's pages freed by checkpoints take a few more sweeps first.
    for (int i = 0; i < 2000 && seen.empty(); ++i) {
        insertSweep();
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].failing);
    EXPECT_NE(seen[0].message.find("database or disk is full"), std::string::npos) << seen[0].message;
    for (int i = 0; i < 20; ++i) {
        insertSweep();
    }
    EXPECT_EQ(seen.size(), 1u);
    // A trim that finds nothing to delete writes nothing: no recovery.
    EXPECT_EQ(history.deleteEventsInSteps(0, 1024), 0u);
    EXPECT_EQ(seen.size(), 1u) << "a trim said the full disk takes writes again";

    // A reminder once the failure has lasted a while.
    std::this_thread::sleep_for(std::chrono::milliseconds(HistoryDatabase::failureReminderMs + 100));
    insertSweep();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[1].failing);

    const std::string eventsBefore = HistorySql(path).value("SELECT COUNT(*) FROM EVENTS");
    std::filesystem::remove(disk.file("filler"));
    insertSweep();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FALSE(seen[2].failing);
    insertSweep();
    EXPECT_EQ(seen.size(), 3u);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(err, "History: writing to " + path + " fails: database or disk is full"), 1u) << err;
    EXPECT_EQ(occurrences(out + err, "History: writing to " + path + " works again"), 1u) << out << err;

    // Nothing half-written: the file is sound and holds the sweeps written
    // since.
    HistorySql sql(path);
    EXPECT_EQ(sql.value("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(std::stoll(sql.value("SELECT COUNT(*) FROM EVENTS")), std::stoll(eventsBefore) + 2);
}

// On a small disk the log is checkpointed long before SQLite's 4 MB, so
// the disk fills with recorded sweeps rather than with log pages that can no
// longer be copied into the file: most of the disk ends up holding sweeps,
// and after the close the file (with what is left of its log) holds every
// one of them.
TEST_F(HistoryWriteFailureTest, ASmallDiskRecordsForAsLongAsItsSpaceAllows)
{
    constexpr size_t diskBytes = 2 << 20;
    ScratchMount disk(folder.file("disk"), diskBytes);
    if (!disk.mounted()) {
        GTEST_SKIP() << disk.reason();
    }
    const std::string path = disk.file("history.db");
    ASSERT_TRUE(history.create(path));
    history.setStatusObserver([this](const HistoryWriteStatus& status) { seen.push_back(status); });
    testing::internal::CaptureStderr();
    int recorded = 0;
    for (; recorded < 4000 && seen.empty(); ++recorded) {
        insertSweep();
    }
    testing::internal::GetCapturedStderr();
    ASSERT_FALSE(seen.empty()) << "the disk never filled";
    EXPECT_GT(history.checkpoints(), 0);
    history.close();

    HistorySql sql(path);
    EXPECT_EQ(sql.value("PRAGMA integrity_check"), "ok");
    const long long sweeps = std::stoll(sql.value("SELECT COUNT(*) FROM EVENTS WHERE event_type = 2"));
    EXPECT_EQ(sweeps, recorded - 1);
    const long long sweepBytes = std::stoll(sql.value("SELECT SUM(LENGTH(data)) FROM EVENTS WHERE event_type = 2"));
    RecordProperty("recordedSweepBytes", std::to_string(sweepBytes));
    EXPECT_GE(sweepBytes, static_cast<long long>(diskBytes) * 6 / 10)
        << sweeps << " sweeps of " << sweepBytes << " bytes on a disk of " << diskBytes;
}

TEST_F(HistoryWriteFailureTest, AReadOnlyFolderRefusesANewFileWithTheReasonAndStillReplaysACapture)
{
    ScratchMount disk(folder.file("disk"), 1 << 20);
    if (!disk.mounted()) {
        GTEST_SKIP() << disk.reason();
    }
    {
        HistoryDatabase recorder(records.sources());
        ASSERT_TRUE(recorder.create(folder.file("history.db")));
        recorder.insertSpectrumEvent(sweep.data(), 16, 0);
        recorder.insertSpectrumEvent(sweep.data(), 16, 1);
        ASSERT_TRUE(recorder.exportRange(disk.file("capture.db"), -1, -1));
    }
    ASSERT_TRUE(disk.makeReadOnly());

    EXPECT_FALSE(history.create(disk.file("history.db")));
    EXPECT_NE(history.lastOpenError().find("Read-only file system"), std::string::npos) << history.lastOpenError();
    EXPECT_FALSE(std::filesystem::exists(disk.file("history.db")));

    // A capture on a read-only medium still opens for replay.
    ASSERT_TRUE(history.open(disk.file("capture.db"))) << history.lastOpenError();
    EXPECT_EQ(history.readAllEvents(false).size(), 3u); // with the file's first settings event
    EXPECT_EQ(history.lastOpenError(), "");
}

} // namespace
