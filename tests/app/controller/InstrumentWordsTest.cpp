// The words of what an instrument says of itself and of the files beside
// it, in both languages: no English literal inside a Japanese line, and on
// stderr no line that contradicts the one before it.
#include "ControllerHarness.h"

#include "../../support/EnglishTexts.h"
#include "../../support/LoggedLines.h"
#include "LaunchLines.h"
#include "console/Log.h"
#include "controller/InstrumentChecks.h"
#include "protocols/AccessoryProtocol.h"
#include "protocols/ConfiguredDeviceSecrets.h"
#include "services/HistoryWriteText.h"

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>

namespace {

using kite::test::keepLoggedLine;
using kite::test::loggedLines;

// Whether the text holds a kana or kanji: a Japanese line's own words.
bool hasJapanese(const std::string& text)
{
    // Every such character is three bytes in UTF-8, starting E3 to E9.
    for (unsigned char c : text)
        if (c >= 0xE3 && c <= 0xE9)
            return true;
    // Continuation bytes are 80 to BF and accented Latin letters start below E3, so neither is
    // taken for Japanese.
    return false;
}

// The reason the secrets file reader gives for what the name points at.
std::string secretsReason(const std::filesystem::path& folder, const std::string& content, bool shown)
{
    // The contents "<folder>" and "<missing>" are markers, not text to write: the first makes a
    // folder under the file's name, the second leaves nothing there.
    const std::filesystem::path file = folder / "secrets";
    // Each call uses the same name, so what the previous case left, a folder included, has to go
    // first; otherwise "<missing>" would find the last case's file.
    std::filesystem::remove_all(file);
    if (content == "<folder>")
        std::filesystem::create_directory(file);
    else if (content != "<missing>")
        std::ofstream(file) << content;
    // The stream above is a temporary that closes at the end of its statement, so the content is
    // on disk before it is read.
    const SecretsFileReading reading = readSecretsFile(file.string());
    return shown ? reading.whyShown : reading.why;
}

TEST(InstrumentWords, EachLineIsSaidInThePersonsLanguage)
{
    kite::test::EnglishTexts texts;
    TemporaryFolder folder;
    const RefusedReply unknown{RefusedReply::Reason::unknownFamily, 5};
    // The NaN multiplier and the offset of -110 must both show up in the line, as "nan" and "-110
    // dB", and the path's name as the 5 GHz band.
    const RefusedReply calibration{RefusedReply::Reason::unusableCalibration, 12, "CALIBRATION_PATH_5_GHZ",
                                   std::numeric_limits<float>::quiet_NaN(), -110.0f};
    const std::string place = "USB 26ae:000c, bus 1, device 5";
    // Each bad secrets file must be refused for the reason named, even where another could apply.
    // The 5000 bytes are also one line above 256 characters, yet the size is what is said; "addend
    // = 1 2" also lacks key and round, yet the extra value is. The numbers sit just past their
    // limits: 0x10000 is 65536, one more than 16 bits hold, and 256 is one more than 8 bits hold.
    const struct {
        const char* name;
        // A function and not a finished string, because the text is looked up when the line is
        // built: a string made with the table would keep the language loaded at that moment
        // through both passes.
        std::function<std::string()> line;
        const char* english;  // a part of the English line
        const char* japanese; // a part of the Japanese line
    } cases[] = {
        {"a family not known", [&] { return refusedReplyLine(unknown, place); },
         "answers as family 5, which this version of Morvane Scout does not know", "ファミリー 5 として応答しました"},
        {"an unusable calibration", [&] { return refusedReplyLine(calibration, place); },
         "of family 12, gives a calibration for its 5 GHz band that cannot be used (multiplier nan, offset -110 dB): "
         "a usable one has a finite, non-zero multiplier and puts every level within -300 to +300 dBm",
         "5 GHz帯の校正値（係数 nan、オフセット -110 dB）は使えません"},
        {"a flood", [&] { return floodLine(place, 40.0f); },
         "sends more sweeps than it can measure: at most 40 a second", "毎秒 40 回まで"},
        {"a read failing",
         [&] {
             // The reason is itself a localized text put into a localized line, so a translated
             // frame around an English reason would be caught by the checks below.
             return LOCALIZE_FORMAT("LINK_READS_FAILING_MSG", "%s %s", place.c_str(),
                                    usbReasonText(UsbErrorIo).c_str());
         },
         "Input/Output Error", "読み取りに失敗しています：入出力エラー"},
        {"a halt", [] { return usbReasonText(UsbErrorPipe); }, "Pipe error", "パイプエラー"},
        {"a time-out", [] { return usbReasonText(UsbErrorTimeout); }, "Operation timed out", "時間切れ"},
        {"a full disk",
         [] {
             // The English line quotes the database's message, while the Japanese one must give
             // the same failure in its own words.
             return historyWriteStatusLine({true, "database or disk is full", SQLITE_FULL});
         },
         "History recording fails: database or disk is full",
         "履歴を記録できません: データベースかディスクがいっぱいです"},
        {"a write that works again", [] { return historyWriteStatusLine({}); }, "History recording works again",
         "履歴の記録が再開しました"},
        {"a history folder gone",
         [] {
             return LaunchNotice{&launch_lines::historyFolderGone, {"/home/a/TEMP/"}}.shown();
         },
         "The views stop too, though the analyzer runs: they are drawn from the history; restart the program to bring "
         "them back",
         "プログラムを再起動すると表示が戻ります"},
        {"a secrets file that is a folder", [&] { return secretsReason(folder.path, "<folder>", true); },
         "it is a folder, not a regular file", "通常のファイルではなくフォルダーです"},
        {"a secrets file that is missing", [&] { return secretsReason(folder.path, "<missing>", true); },
         "the secrets file cannot be read: ", "秘密情報ファイルを読み取れません: "},
        {"a secrets file too large", [&] { return secretsReason(folder.path, std::string(5000, '#'), true); },
         "it holds 5000 bytes, more than the 4096 a secrets file holds", "5000 バイトあり"},
        {"a secrets line too long", [&] { return secretsReason(folder.path, "#" + std::string(300, 'x'), true); },
         "a line is longer than 256 characters", "256 文字より長い行"},
        {"a secrets line not name = value", [&] { return secretsReason(folder.path, "key 1", true); },
         "a line is not 'name = value'", "「名前 = 値」"},
        {"a short key", [&] { return secretsReason(folder.path, "key = 1 2", true); },
         "the key needs eight 16-bit words", "16 ビットの数が 8 つ"},
        {"a round too large", [&] { return secretsReason(folder.path, "round = 0x10000", true); },
         "the round constant is not a 16-bit number", "round の定数"},
        {"an addend too large", [&] { return secretsReason(folder.path, "addend = 256", true); },
         "the answer addend is not an 8-bit number", "addend の値"},
        {"an unknown value", [&] { return secretsReason(folder.path, "salt = 1", true); },
         "a line names an unknown value", "知らない値の名前"},
        {"extra values", [&] { return secretsReason(folder.path, "addend = 1 2", true); },
         "a line has more values than it should", "値が多すぎる行"},
        {"values missing", [&] { return secretsReason(folder.path, "addend = 1", true); },
         "key, round and addend must all be given", "すべて書く必要があります"},
    };
    for (const kite::Language language : {kite::Language::ENGLISH, kite::Language::JAPANESE}) {
        const bool japanese = language == kite::Language::JAPANESE;
        SCOPED_TRACE(japanese ? "Japanese" : "English");
        // Has to come before any line is built in this pass, since the functions in the table read
        // the language loaded now.
        Localization::reload(language);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const std::string line = c.line();
            // Only a part is looked for, so wording around it may change without touching the
            // table.
            EXPECT_NE(line.find(japanese ? c.japanese : c.english), std::string::npos) << line;
            // Works both ways: a Japanese line without a kana or kanji fails, and so does an
            // English line that holds one.
            EXPECT_EQ(hasJapanese(line), japanese) << line;
            if (japanese) {
                // The check before passes as soon as one Japanese character is there, so a
                // half-translated line needs this one: "Pipe error" left inside Japanese words
                // would be found here.
                EXPECT_EQ(line.find(c.english), std::string::npos) << "no English inside: " << line;
            }
        }
    }
    // The loop ends in Japanese, and the loaded language outlives this test, so English is put
    // back for what runs next.
    Localization::reload(kite::Language::ENGLISH);
    // The log keeps English whatever the person's language.
    EXPECT_EQ(secretsReason(folder.path, "<folder>", false), "it is a folder, not a regular file");
}

// Each line about an instrument names where it sits once: its place
// says "USB" already, the words before it do not say it again.
TEST(InstrumentWords, TheAnalyzersPlaceIsNamedOnce)
{
    kite::test::EnglishTexts texts;
    const std::string place = "USB 26ae:000c, bus 1, device 5";
    const RefusedReply unknown{RefusedReply::Reason::unknownFamily, 5};
    const RefusedReply calibration{RefusedReply::Reason::unusableCalibration, 12, "CALIBRATION_PATH_5_GHZ",
                                   std::numeric_limits<float>::quiet_NaN(), -110.0f};
    // The last argument of each formatted line is only a sample to fill its place; nothing here
    // looks at it.
    const std::function<std::string()> lines[] = {
        [&] { return refusedReplyLine(unknown, place); },
        [&] { return refusedReplyLine(calibration, place); },
        [&] { return floodLine(place, 40.0f); },
        [&] { return LOCALIZE_FORMAT("LINK_READS_FAILING_MSG", "%s %s", place.c_str(), "x"); },
        [&] { return LOCALIZE_FORMAT("LINK_WRITES_FAILING_MSG", "%s %s", place.c_str(), "x"); },
        [&] { return LOCALIZE_FORMAT("LINK_STREAM_STOPPED_MSG", "%s %s", place.c_str(), "3"); },
        [&] { return LOCALIZE_FORMAT("LINK_CHANGE_NOT_TAKEN_MSG", "%s %s", place.c_str(), "3"); },
        [&] { return LOCALIZE_FORMAT("INSTRUMENT_NOT_ANSWERING_MSG", "%s %s", place.c_str(), "15"); },
        [&] { return LOCALIZE_FORMAT("USB_OPEN_FAILED_MSG", "%s %s", place.c_str(), "x"); },
    };
    for (const kite::Language language : {kite::Language::ENGLISH, kite::Language::JAPANESE}) {
        SCOPED_TRACE(language == kite::Language::JAPANESE ? "Japanese" : "English");
        Localization::reload(language);
        for (const auto& line : lines) {
            const std::string said = line();
            // The text before this position is what gets searched. In "The analyzer (USB
            // 26ae:000c, ..." that is "The analyzer (", which holds no "USB" of its own.
            const size_t at = said.find(place);
            // Stops the test when the place is missing: the position would then be npos, and the
            // next check would search the whole line.
            ASSERT_NE(at, std::string::npos) << said;
            EXPECT_EQ(said.substr(0, at).find("USB"), std::string::npos) << said;
        }
    }
    Localization::reload(kite::Language::ENGLISH);
}

// A secrets file named but unusable is said with its reason; stderr does
// not go on to say that no file is named. With none named, that is said.
TEST(InstrumentWords, StderrSaysNoKeyOnlyWhenNoFileIsNamed)
{
    TemporaryFolder folder;
    // Kept in a named string because the table below stores its c_str(), which must stay valid
    // until the loop has ended.
    const std::string named = (folder.path / "secrets").string();
    // A folder under the file's name is a simple way to have a file that is named and exists but
    // cannot be used.
    std::filesystem::create_directory(named);
    loggedLines.clear();
    kite::setLogForwarder(keepLoggedLine);
    // The two cases mirror each other: what one must say, the other must not.
    const struct {
        const char* name;
        const char* file; // null: none named
        const char* said;
        const char* notSaid;
    } cases[] = {
        {"an unusable file named", named.c_str(), "not used: it is a folder, not a regular file",
         "no device key configured"},
        {"no file named", nullptr, "no device key configured (set SCOUT_DEVICE_SECRETS_FILE", "not used"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The variable belongs to the process, so the case without a file has to remove what the
        // first case set.
        if (c.file)
            ::setenv(authenticationSecretsEnvironment, c.file, 1);
        else
            ::unsetenv(authenticationSecretsEnvironment);
        // Emptied before the secrets object is made, so the counts below cover whatever it logs
        // from construction on, and nothing from the case before.
        loggedLines.clear();
        ConfiguredDeviceSecrets secrets(nullptr);
        EXPECT_FALSE(secrets.current().has_value());
        // Asked again while nothing changed, as each authentication does.
        EXPECT_FALSE(secrets.current().has_value());
        // Asks for the secrets a third time and gets none, so the authentication is built without
        // a key and has to report buildFailed instead of giving an answer.
        DeviceAuthentication authentication(secrets.current());
        uint8_t answer[DeviceAuthentication::responseSize];
        EXPECT_EQ(authentication.buildResponse(answer, sizeof answer), buildFailed);
        // Counts lines, not occurrences: a line holding the part twice still counts once.
        const auto count = [&](const char* part) {
            return std::count_if(loggedLines.begin(), loggedLines.end(),
                                 [&](const std::string& line) { return line.find(part) != std::string::npos; });
        };
        // Exactly one, although the secrets were asked for three times: the reason is logged once
        // and not repeated while nothing has changed.
        EXPECT_EQ(count(c.said), 1);
        EXPECT_EQ(count(c.notSaid), 0);
    }
    // Detaches the collector, so lines logged by later tests no longer go into the shared list.
    kite::setLogForwarder(nullptr);
    ::unsetenv(authenticationSecretsEnvironment);
}

} // namespace
