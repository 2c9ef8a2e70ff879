// The line the live history's write status shows, in both languages: the
// reasons a person can act on (a full disk, a disk error, a read-only file,
// a file that cannot be opened) in the person's words, whichever of
// SQLite's codes for them the write met; any other reason in SQLite's own.
#include "services/HistoryWriteText.h"

#include "platform/FileUtils.h"
#include "services/Localization.h"

#include "../../support/KeptSearchPaths.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>

namespace {

// Loads the real localisation files from the source tree's res folder, and leaves English loaded
// for the tests that follow.
class HistoryWriteTextTest : public ::testing::Test {
protected:
    HistoryWriteTextTest()
    {
        kite::FileUtils::getInstance()->setSearchPaths({std::string(KITE_SOURCE_DIR) + "/res"});
        // Cached lookups go too, so that a file found under the earlier search paths is not used
        // again.
        kite::FileUtils::getInstance()->purgeCachedEntries();
    }
    ~HistoryWriteTextTest() override
    {
        // The loaded language is shared by the whole process, and the last pass leaves Japanese in
        // place. The reload comes while the search paths still lead to res.
        Localization::reload(kite::Language::ENGLISH);
        kite::FileUtils::getInstance()->purgeCachedEntries();
    }

    // Built before the constructor's body and destroyed after the destructor's, so it spans the
    // whole time the search paths are changed.
    kite::test::KeptSearchPaths kept;
};

TEST_F(HistoryWriteTextTest, TheReasonsAPersonCanActOnAreSaidInTheirLanguage)
{
    // SQLite's extended codes hold the primary code in their low byte: SQLITE_IOERR_WRITE is 778,
    // or 10 + 3 * 256, and 10 is SQLITE_IOERR. Each reason with its own translation is tried with
    // a plain and an extended code, so comparing whole values with the primary codes alone would
    // fail here.
    const struct {
        const char* name;
        int code;
        const char* sqliteWords;
        const char* english;
        const char* japanese;
    } cases[] = {
        {"a full disk", SQLITE_FULL, "database or disk is full", "History recording fails: database or disk is full",
         "履歴を記録できません: データベースかディスクがいっぱいです"},
        {"a disk error", SQLITE_IOERR, "disk I/O error", "History recording fails: disk I/O error",
         "履歴を記録できません: ディスクの入出力エラーです"},
        {"a write that failed on the disk", SQLITE_IOERR_WRITE, "disk I/O error",
         "History recording fails: disk I/O error", "履歴を記録できません: ディスクの入出力エラーです"},
        {"a flush that failed", SQLITE_IOERR_FSYNC, "disk I/O error", "History recording fails: disk I/O error",
         "履歴を記録できません: ディスクの入出力エラーです"},
        {"a read-only file", SQLITE_READONLY, "attempt to write a readonly database",
         "History recording fails: attempt to write a readonly database",
         "履歴を記録できません: 読み取り専用のデータベースには書き込めません"},
        {"a file moved away while open", SQLITE_READONLY_DBMOVED, "attempt to write a readonly database",
         "History recording fails: attempt to write a readonly database",
         "履歴を記録できません: 読み取り専用のデータベースには書き込めません"},
        {"a file that cannot be opened", SQLITE_CANTOPEN, "unable to open database file",
         "History recording fails: unable to open database file",
         "履歴を記録できません: データベースファイルを開けません"},
        {"a folder where the file should be", SQLITE_CANTOPEN_ISDIR, "unable to open database file",
         "History recording fails: unable to open database file",
         "履歴を記録できません: データベースファイルを開けません"},
        // Reasons no person can act on keep SQLite's words, which say most.
        {"a damaged file", SQLITE_CORRUPT, "database disk image is malformed",
         "History recording fails: database disk image is malformed",
         "履歴を記録できません: database disk image is malformed"},
        {"a lock held too long", SQLITE_BUSY_TIMEOUT, "database is locked",
         "History recording fails: database is locked", "履歴を記録できません: database is locked"},
    };
    // In English the expected words equal SQLite's own, so only the Japanese pass shows whether a
    // code was recognised or its words were just handed through.
    for (const kite::Language language : {kite::Language::ENGLISH, kite::Language::JAPANESE}) {
        const bool japanese = language == kite::Language::JAPANESE;
        SCOPED_TRACE(japanese ? "Japanese" : "English");
        Localization::reload(language);
        for (const auto& c : cases) {
            // Names the case in a failure message, since several cases expect the same text.
            SCOPED_TRACE(c.name);
            EXPECT_EQ(historyWriteStatusLine({true, c.sqliteWords, c.code}), japanese ? c.japanese : c.english);
        }
        // A default-built status carries no failure, and its line says that recording works again.
        EXPECT_EQ(historyWriteStatusLine({}), japanese ? "履歴の記録が再開しました" : "History recording works again");
    }
}

} // namespace
