/*
 * Checks the wording of five failure messages as a table: an operation, an error number, and the
 * exact sentence expected in English and in Japanese. Each row calls its message function twice,
 * once per language, and no real file operation is made to fail. The language is shared state
 * outside the table, so the test runs all rows in English first, reloads the texts once, and then
 * runs all rows again in Japanese.
 */
#include "../../../support/EnglishTexts.h"

#include "services/FailureReason.h"
#include "services/Localization.h"
#include "ui/menus/CaptureSave.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

namespace {

// The folder is quoted inside the screenshot messages, so the expected sentences below spell out
// this same path; change both together.
const std::string kShotFolder = "/home/surveyor/Documents/Tobrelin/";

// Binds the folder, so that the screenshot message takes an error number alone and fits the
// table's function type like the others.
std::string shotFailureMessage(int error) { return screenshotFailureMessage(kShotFolder, error); }

// What each file operation says, by the system's reason: the words of a
// full disk only for a full disk or quota, a taken name only for EEXIST,
// the mail account only when no mail program took the message, and
// otherwise what the system said, in the person's language.
struct Words {
    const char* operation;
    std::function<std::string(int)> message;
    // An errno value, or 0 when the system gave no reason. The e-mail row with 0 expects the
    // missing mail account, the other rows with 0 a general sentence.
    int error;
    const char* english;
    const char* japanese;
};

// Rows are compared as whole strings, punctuation included. ENOSPC after "report", for example,
// must give the disk-space advice and not "The system says".
const Words kWords[] = {
    {"rename", renameFailureMessage, EPERM, "The system says: Operation not permitted.",
     "システムからの理由: この操作は許可されていません。"},
    {"rename", renameFailureMessage, EEXIST, "The file could not be renamed: a file with that name already exists.",
     "ファイル名を変更できませんでした。同じ名前のファイルが既にあります。"},
    {"rename", renameFailureMessage, ENOENT, "The system says: No such file or directory.",
     "システムからの理由: そのようなファイルやフォルダはありません。"},
    {"rename", renameFailureMessage, ENOSPC, "Check the free disk space and try again.",
     "ディスクの空き容量を確認して、もう一度お試しください。"},
    {"rename", renameFailureMessage, 0, "The file could not be renamed. Try again.",
     "ファイル名を変更できませんでした。もう一度お試しください。"},
    {"screenshot", shotFailureMessage, ENOSPC,
     "The screenshot could not be saved in /home/surveyor/Documents/Tobrelin/. Check the free disk space and try "
     "again.",
     "スクリーンショットを /home/surveyor/Documents/Tobrelin/ "
     "に保存できませんでした。ディスクの空き容量を確認して、もう一度お試しください。"},
    {"screenshot", shotFailureMessage, EROFS,
     "The screenshot could not be saved in /home/surveyor/Documents/Tobrelin/. The system says: Read-only file "
     "system.",
     "スクリーンショットを /home/surveyor/Documents/Tobrelin/ "
     "に保存できませんでした。システムからの理由: 読み取り専用のファイルシステムです。"},
    {"screenshot", shotFailureMessage, 0, "The screenshot could not be saved in /home/surveyor/Documents/Tobrelin/",
     "スクリーンショットを /home/surveyor/Documents/Tobrelin/ に保存できませんでした"},
    {"report", reportFailureMessage, ENOSPC, "The PDF could not be written. Check the free disk space and try again.",
     "PDFを書き込めませんでした。ディスクの空き容量を確認して、もう一度お試しください。"},
    {"report", reportFailureMessage, EDQUOT, "The PDF could not be written. Check the free disk space and try again.",
     "PDFを書き込めませんでした。ディスクの空き容量を確認して、もう一度お試しください。"},
    {"report", reportFailureMessage, EACCES, "The PDF could not be written. The system says: Permission denied.",
     "PDFを書き込めませんでした。システムからの理由: アクセスが拒否されました。"},
    // Not in the translated list: the system's own words in both.
    {"report", reportFailureMessage, EXDEV, "The PDF could not be written. The system says: Invalid cross-device link.",
     "PDFを書き込めませんでした。システムからの理由: Invalid cross-device link。"},
    {"report", reportFailureMessage, 0, "The PDF could not be made. Try again.",
     "PDFを作成できませんでした。もう一度お試しください。"},
    {"e-mail", emailFailureMessage, 0, "No mail account is set up here. The file stays in the Tobrelin folder.",
     "メールアカウントが設定されていません。ファイルはTobrelinフォルダに残ります。"},
    {"e-mail", emailFailureMessage, ENOSPC,
     "The copy for the mail program could not be written to the temporary folder. Check the free disk space and "
     "try again. The file stays in the Tobrelin folder.",
     "メールソフトに渡すコピーを一時フォルダに書き込めませんでした。ディスクの空き容量を確認して、もう一度お試しくださ"
     "い"
     "。ファイルはTobrelinフォルダに残ります。"},
    {"e-mail", emailFailureMessage, EROFS,
     "The copy for the mail program could not be written to the temporary folder. The system says: Read-only file "
     "system. The file stays in the Tobrelin folder.",
     "メールソフトに渡すコピーを一時フォルダに書き込めませんでした。システムからの理由: "
     "読み取り専用のファイルシステムです。ファイルはTobrelinフォルダに残ります。"},
    {"capture save", capture_save::failureMessage, EIO, "The system says: Input/output error.",
     "システムからの理由: 入出力エラーが発生しました。"},
    {"capture save", capture_save::failureMessage, 0, "The history could not be copied into a new file. Try again.",
     "履歴を新しいファイルにコピーできませんでした。もう一度お試しください。"},
};

TEST(FailureWords, EachOperationSaysTheSystemsReasonInBothLanguages)
{
    // Stands before the first loop, which expects English, and lives to the end of the test, past
    // the switch to Japanese.
    const kite::test::EnglishTexts texts;
    // EXPECT_EQ lets the loop go on after a mismatch, so one run shows every wrong sentence; the
    // operation and errno name the row.
    for (const Words& words : kWords)
        EXPECT_EQ(words.message(words.error), words.english) << words.operation << ", errno " << words.error;
    // The messages are built anew at each call, so the same functions must now answer in Japanese.
    Localization::reload(kite::Language::JAPANESE);
    for (const Words& words : kWords)
        EXPECT_EQ(words.message(words.error), words.japanese) << words.operation << ", errno " << words.error;
}

} // namespace
