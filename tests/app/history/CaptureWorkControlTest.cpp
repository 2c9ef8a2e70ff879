#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "HistoryTestSupport.h"
#include "history/HistoryDatabase.h"
#include "history/HistoryWorkControl.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Names in the folder other than the source: what a save left behind.
std::vector<std::string> namesBesides(const std::filesystem::path& folder, const std::string& source)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(source, 0) != 0) {
            names.push_back(name);
        }
    }
    return names;
}

class LargeExportTest : public ::testing::Test {
protected:
    // The file's own first event refers to settings row 1; then 20,000
    // sweeps refer to row 9 and 20,000 more to row 7, so that the copy's
    // first block meets row 9 before a later block meets the earlier row 7.
    void SetUp() override
    {
        ASSERT_TRUE(source.create(sourcePath));
        HistorySql sql(sourcePath);
        ASSERT_TRUE(sql.run("INSERT INTO APP_STATE(id, hardware_id, internal_atten_index, external_atten, display_mode)"
                            " VALUES (7, 1, 0, 0, 1), (9, 1, 0, 0, 1);"));
        ASSERT_TRUE(sql.insertSweeps(half, 1000, 1, 9, 4));
        ASSERT_TRUE(sql.insertSweeps(half, 1000 + half, 1, 7, 4));
    }

    static constexpr int64_t half = 20'000;
    HistoryScratchFolder folder;
    HistoryTestRecords records;
    std::string sourcePath = folder.file("history.db");
    std::string capturePath = folder.file("capture.db");
    HistoryDatabase source{records.sources()};
};

// The events are copied in blocks with their new ids and settings
// references: a later block's earlier settings row still ends with every
// event pointing at its own row, renumbered from 1.
TEST_F(LargeExportTest, EveryBlockKeepsItsSettingsRowsAndTheProgressEndsComplete)
{
    HistoryWorkControl control;
    ASSERT_TRUE(source.exportRange(capturePath, 1000, 1000 + 2 * half, &control));
    EXPECT_GT(control.total.load(), 0);
    EXPECT_EQ(control.done.load(), control.total.load());
    EXPECT_DOUBLE_EQ(control.share(), 1.0);

    HistorySql capture(capturePath);
    EXPECT_EQ(capture.rows("SELECT id FROM APP_STATE ORDER BY id"), (Rows{{"1"}, {"3"}}));
    EXPECT_EQ(capture.rows("SELECT appstate_index, COUNT(*), MIN(id), MAX(id) FROM EVENTS GROUP BY appstate_index"),
              (Rows{{"1", "20000", "20001", "40000"}, {"3", "20000", "1", "20000"}}));
    EXPECT_EQ(capture.value("SELECT COUNT(*) FROM EVENTS e JOIN APP_STATE a ON a.id = e.appstate_index"), "40000");
    EXPECT_EQ(capture.value("PRAGMA integrity_check"), "ok");
    // The bytes travel with their events.
    HistorySql original(sourcePath);
    EXPECT_EQ(capture.value("SELECT hex(data) FROM EVENTS WHERE id = 30000"),
              original.value("SELECT hex(data) FROM EVENTS WHERE timestamp = " + std::to_string(1000 + 29'999)));
}

// A cancelled save, before it starts or half-way, fails and leaves
// nothing in the folder: neither the name nor the temporary file.
TEST_F(LargeExportTest, ACancelledSaveLeavesNothing)
{
    HistorySql(sourcePath).insertSweeps(200'000, 100'000, 1, 7, 4);
    for (const bool halfWay : {false, true}) {
        SCOPED_TRACE(halfWay ? "half-way" : "before it starts");
        HistoryWorkControl control;
        control.cancelled = !halfWay;
        std::thread watcher;
        // The watcher gives up when the save has returned, or after a
        // minute, so a save that never shows progress fails the test
        // instead of hanging it.
        std::atomic<bool> returned{false};
        if (halfWay) {
            watcher = std::thread([&control, &returned] {
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
                while (control.done.load() == 0 && !returned && std::chrono::steady_clock::now() < deadline) {
                    std::this_thread::yield();
                }
                control.cancelled = true;
            });
        }
        EXPECT_FALSE(source.exportRange(capturePath, -1, -1, &control));
        returned = true;
        if (watcher.joinable()) {
            watcher.join();
        }
        EXPECT_LT(control.done.load(), control.total.load());
        EXPECT_EQ(namesBesides(std::filesystem::path(sourcePath).parent_path(), "history.db"),
                  std::vector<std::string>{});
    }
    // The source is as it was, and a save without a cancel still works.
    EXPECT_TRUE(source.exportRange(capturePath, -1, -1));
}

// Anything but a plain file at a capture's name (a FIFO put there after the
// listing, a folder) is refused at once: SQLite never opens it, so a FIFO
// without a writer blocks nothing.
TEST(CaptureOpenKindTest, AFifoOrAFolderAtACapturesNameIsRefusedWithoutBlocking)
{
    HistoryScratchFolder folder;
    HistoryTestRecords records;
    const std::string fifo = folder.file("survey.db");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string directory = folder.file("folder.db");
    std::filesystem::create_directory(directory);
    const struct {
        std::string path;
        HistoryFileAccess access;
    } cases[] = {
        {fifo, HistoryFileAccess::replay},
        {fifo, HistoryFileAccess::update},
        {directory, HistoryFileAccess::replay},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        HistoryDatabase capture(records.sources());
        auto opened = std::async(std::launch::async, [&] { return capture.open(c.path, c.access); });
        if (opened.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            // Gives the blocked open a writer, so that the test ends.
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            ADD_FAILURE() << "the open blocked";
            opened.wait();
            ::close(fd);
        }
        EXPECT_FALSE(opened.get());
        EXPECT_FALSE(capture.isOpen());
        EXPECT_EQ(capture.lastOpenProblem(), HistoryOpenProblem::unreadable);
    }
}

// An open asked to stop ends as a failure, with the handle closed, and the
// same file then opens. A day's file is stopped within its checks, which a
// Cancel during "Opening…" must not wait out; a file whose checks end
// before they look at the request is refused when they end.
TEST(CaptureOpenKindTest, ACancelledOpenLeavesTheHandleClosed)
{
    const struct {
        const char* name;
        int64_t sweeps;
        bool stoppedWithinTheChecks;
    } cases[] = {{"a large file", 50'000, true}, {"a small file", 3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HistoryScratchFolder folder;
        HistoryTestRecords records;
        const std::string path = folder.file("survey.db");
        {
            HistoryDatabase writer(records.sources());
            ASSERT_TRUE(writer.create(path));
        }
        {
            HistorySql sql(path);
            ASSERT_TRUE(sql.run("DELETE FROM EVENTS;"));
            ASSERT_TRUE(sql.insertSweeps(c.sweeps, 1000, 1, 1, 64));
        }
        HistoryDatabase capture(records.sources());
        HistoryWorkControl control;
        control.cancelled = true;
        EXPECT_FALSE(capture.open(path, HistoryFileAccess::replay, &control));
        EXPECT_FALSE(capture.isOpen());
        EXPECT_EQ(capture.lastOpenError().find("interrupt") != std::string::npos, c.stoppedWithinTheChecks)
            << capture.lastOpenError();
        ASSERT_TRUE(capture.open(path));
        EXPECT_EQ(capture.earliestTimestamp(), 1000);
        EXPECT_EQ(capture.latestTimestamp(), 1000 + c.sweeps - 1);
    }
}

} // namespace
