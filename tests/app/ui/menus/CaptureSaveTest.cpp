#include "../../../support/EnglishTexts.h"
#include "../../history/HistoryTestSupport.h"
#include "DataFolder.h"

#include "history/HistoryDatabase.h"
#include "services/Localization.h"
#include "state/AppState.h"
#include "ui/menus/CaptureSave.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

using capture_save::Result;

TEST(CaptureSaveTest, TypedNamesLoseOuterBlanksAndInnerBreaks)
{
    const struct {
        const char* typed;
        const char* name;
        const char* file;
    } cases[] = {
        {"  Kitchen survey.DB \t", "Kitchen survey.DB", "Kitchen survey.DB"},
        {"\r\nlab\trun\n", "labrun", "labrun.db"},
        {"plain", "plain", "plain.db"},
        {"longer.dbx", "longer.dbx", "longer.dbx.db"},
        {"db", "db", "db.db"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(capture_save::trimmedName(c.typed), c.name) << c.typed;
        EXPECT_EQ(capture_save::captureFileName(c.name), c.file) << c.name;
    }
    EXPECT_EQ(capture_save::trimmedName(" \t \r\n "), "");
}

// What the history menu's saves (and the save's benchmark) hand to the
// export: the history on screen and the window's ends for Save Capture,
// the marked range's for Save Selection; never (-1, -1), the whole file,
// which is not what a person who saves the window asked for.
TEST(CaptureSaveTest, TheRequestTakesTheShownHistoryAndItsRange)
{
    AppState state;
    state.setTimeline(1000, 9000, false);
    state.selectionStart = 3000;
    state.selectionEnd = 6000;
    const struct {
        bool replaying;
        capture_save::SavedRange range;
        HistoryDatabase* source;
        int64_t from;
        int64_t to;
    } cases[] = {
        {false, capture_save::SavedRange::window, state.liveHistory.get(), 1000, 9000},
        {false, capture_save::SavedRange::selection, state.liveHistory.get(), 3000, 6000},
        {true, capture_save::SavedRange::window, state.captureHistory.get(), 1000, 9000},
        {true, capture_save::SavedRange::selection, state.captureHistory.get(), 3000, 6000},
    };
    for (const auto& c : cases) {
        state.captureReplayMode = c.replaying;
        const capture_save::SaveRequest request = capture_save::saveRequest(state, c.range);
        SCOPED_TRACE(std::string(c.replaying ? "replaying, " : "live, ") +
                     (c.range == capture_save::SavedRange::window ? "window" : "selection"));
        EXPECT_EQ(request.source, c.source);
        EXPECT_EQ(request.sourceIsCapture, c.replaying);
        EXPECT_EQ(request.fromMs, c.from);
        EXPECT_EQ(request.toMs, c.to);
    }
}

class CaptureSaveRangeTest : public ::testing::Test {
protected:
    // Events at 1000 ms steps from 1000 to 9000, two in the 4000 ms
    // millisecond, with distinct types and data.
    void SetUp() override
    {
        ASSERT_TRUE(source.create(folder.file("live.db")));
        HistorySql sql(folder.file("live.db"));
        ASSERT_TRUE(sql.run("DELETE FROM EVENTS;"));
        for (int i = 1; i <= 9; ++i) {
            sql.insertEvent(i * 1000, 2 + i % 3, 1, {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i)});
            if (i == 4) {
                sql.insertEvent(4000, 7, 1, {42});
            }
        }
    }

    capture_save::Outcome save(const std::string& typed, int64_t from = 3000, int64_t to = 6000)
    {
        return capture_save::saveRange(&source, folder.path(), typed, from, to);
    }

    menus_test::DataFolder folder;
    HistoryTestRecords records;
    HistoryDatabase source{records.sources()};
};

TEST_F(CaptureSaveRangeTest, SavedRangeMatchesTheSourceRowByRow)
{
    const capture_save::Outcome outcome = save(" trimmed ");
    ASSERT_EQ(outcome.result, Result::saved);
    EXPECT_EQ(outcome.fileName, "trimmed.db");
    // Python's sqlite3 compares the capture with the source's range.
    const std::string command =
        "/usr/bin/python3 -c '"
        "import sqlite3, sys\n"
        "q = \"SELECT timestamp, event_type, hex(data) FROM EVENTS\"\n"
        "src = sqlite3.connect(sys.argv[1]).execute(q + \" WHERE timestamp BETWEEN 3000 AND 6000"
        " ORDER BY id\").fetchall()\n"
        "dst = sqlite3.connect(sys.argv[2]).execute(q + \" ORDER BY id\").fetchall()\n"
        "print(len(src), len(dst))\n"
        "sys.exit(0 if src == dst and len(src) == 5 else 1)' " +
        folder.file("live.db") + " " + outcome.path;
    EXPECT_EQ(std::system(command.c_str()), 0);

    HistoryDatabase replay(records.sources());
    ASSERT_TRUE(replay.open(outcome.path));
    EXPECT_EQ(replay.earliestTimestamp(), 3000);
    EXPECT_EQ(replay.latestTimestamp(), 6000);
}

TEST_F(CaptureSaveRangeTest, RefusedNamesWriteNothing)
{
    folder.write("taken.db", "keep me");
    const struct {
        const char* typed;
        Result result;
    } cases[] = {
        {" \t ", Result::emptyName},   {"a/b", Result::invalidName}, {"a\\b", Result::invalidName},
        {"taken", Result::fileExists}, {"TAKEN.db", Result::saved},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(save(c.typed).result, c.result) << c.typed;
    }
    EXPECT_EQ(folder.read("taken.db"), "keep me");
    EXPECT_FALSE(folder.exists("a"));
}

// A name a person types never makes a hidden file: a leading dot becomes
// "_", as in the report's file names.
TEST_F(CaptureSaveRangeTest, ALeadingDotMakesNoHiddenFile)
{
    const struct {
        const char* typed;
        const char* file;
    } cases[] = {{"..", "_..db"}, {".", "_.db"}, {".hidden", "_hidden.db"}, {"plain.", "plain..db"}};
    for (const auto& c : cases) {
        const capture_save::Outcome outcome = save(c.typed);
        EXPECT_EQ(outcome.result, Result::saved) << c.typed;
        EXPECT_EQ(outcome.fileName, c.file) << c.typed;
        EXPECT_TRUE(folder.exists(c.file)) << c.typed;
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

TEST_F(CaptureSaveRangeTest, FailedExportLeavesNoFileBehind)
{
    // A folder that cannot hold the file fails.
    EXPECT_EQ(capture_save::saveRange(&source, folder.file("missing/"), "x", 0, 9000).result, Result::failed);
    // Without a history to save from nothing is tried, whatever the name.
    source.close();
    for (const char* typed : {"from-closed", "", "a/b"}) {
        EXPECT_EQ(save(typed).result, Result::noHistory) << typed;
        EXPECT_EQ(capture_save::saveRange(nullptr, folder.path(), typed, 0, 1).result, Result::noHistory) << typed;
    }
    EXPECT_FALSE(folder.exists("from-closed.db"));
}

// A range without a sweep, a power trace or a network list (an instrument
// that streamed nothing leaves only its settings changes and clears) is
// said to hold nothing, and leaves no capture that Open would call empty;
// one such event in the range is enough to save.
TEST_F(CaptureSaveRangeTest, NothingRecordedSavesNoCapture)
{
    HistorySql sql(folder.file("live.db"));
    ASSERT_TRUE(sql.run("DELETE FROM EVENTS;"));
    for (int i = 1; i <= 6; ++i) {
        sql.insertEvent(i * 1000, i % 2 == 0 ? 0 : 1, 1, {});
    }
    sql.insertEvent(8000, 3, 1, {1, 2});
    const struct {
        const char* typed;
        int64_t from;
        int64_t to;
        Result result;
    } cases[] = {
        {"settings only", 1000, 6000, Result::nothingRecorded},
        {"no events at all", 20000, 30000, Result::nothingRecorded},
        {"one power trace", 1000, 8000, Result::saved},
        {"everything", -1, -1, Result::saved},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(save(c.typed, c.from, c.to).result, c.result) << c.typed;
        EXPECT_EQ(folder.exists(capture_save::captureFileName(c.typed)), c.result == Result::saved) << c.typed;
    }
    ASSERT_TRUE(sql.run("DELETE FROM EVENTS WHERE event_type = 3;"));
    EXPECT_EQ(save("emptied", -1, -1).result, Result::nothingRecorded);
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        EXPECT_EQ(entry.path().filename().string().find("unfinished"), std::string::npos) << entry.path();
}

} // namespace

// The save alert's reason: the free disk space only where the disk or the
// quota is full; otherwise what the system said.
TEST(CaptureSaveMessages, TheFreeDiskSpaceOnlyForAFullDisk)
{
    const kite::test::EnglishTexts texts;
    const std::string fullDisk = localize("CAPTURE_MENU_SAVE_FAILED_ALERT_MSG");
    EXPECT_EQ(capture_save::failureMessage(ENOSPC), fullDisk);
    EXPECT_EQ(capture_save::failureMessage(EDQUOT), fullDisk);
    for (const int error : {EROFS, EACCES, EINVAL, EIO}) {
        const std::string message = capture_save::failureMessage(error);
        EXPECT_NE(message, fullDisk) << error;
        EXPECT_NE(message.find(std::strerror(error)), std::string::npos) << message;
    }
    EXPECT_EQ(capture_save::failureMessage(0), localize("CAPTURE_MENU_SAVE_FAILED_NO_REASON_ALERT_MSG"));
}
