#include "services/Localization.h"

#include "platform/FileUtils.h"

#include "../../support/KeptSearchPaths.h"
#include "../../support/TempFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Serves localisation files from a temporary folder through the search
// paths, and puts the old paths back afterwards.
class LocalizationTest : public ::testing::Test {
protected:
    LocalizationTest() { kite::FileUtils::getInstance()->setSearchPaths({folder.path()}); }
    void writeFiles(const std::string& english, const std::string& japanese)
    {
        folder.write("localization/en.json", english);
        folder.write("localization/jp.json", japanese);
        kite::FileUtils::getInstance()->purgeCachedEntries();
    }

    kite::test::KeptSearchPaths kept;
    kite::test::TempFolder folder;
};

TEST_F(LocalizationTest, ChoosesTheFileByLanguage)
{
    writeFiles(R"({"HELLO": "Hello"})", R"({"HELLO": "こんにちは"})");
    EXPECT_EQ(Localization(kite::Language::JAPANESE).getString("HELLO"), "こんにちは");
    for (kite::Language other : {kite::Language::ENGLISH, kite::Language::CHINESE, kite::Language::GERMAN})
        EXPECT_EQ(Localization(other).getString("HELLO"), "Hello");
    EXPECT_EQ(Localization(kite::utils::languageTypeFromCode("ja_JP")).getString("HELLO"), "こんにちは");
    EXPECT_EQ(Localization(kite::utils::languageTypeFromCode("en_GB")).getString("HELLO"), "Hello");
}

TEST_F(LocalizationTest, LookupRules)
{
    std::string text = R"({"A": "first", "A": "second", "NUMBER": 12, "AB": "ab", "EMPTY": ""})";
    text += '\0';
    text += "\nleft over by an editor";
    writeFiles(text, "");
    const Localization texts(kite::Language::ENGLISH);
    EXPECT_EQ(texts.getString("A"), "first");
    EXPECT_EQ(texts.getString("AB"), "ab");
    EXPECT_EQ(texts.getString("a"), "a");
    EXPECT_EQ(texts.getString("NUMBER"), "NUMBER");
    EXPECT_EQ(texts.getString("EMPTY"), "");
    EXPECT_EQ(texts.getString("MAIN_SCENE_BUY_HDWR_ALERT_MSG"), "MAIN_SCENE_BUY_HDWR_ALERT_MSG");
}

TEST_F(LocalizationTest, BrokenFilesGiveTheKeys)
{
    for (const char* broken :
         {"", "no brace at all", R"({"A": "unterminated})", R"(["A", "list"])", R"({"A": "x"} trailing})"}) {
        SCOPED_TRACE(broken);
        writeFiles(broken, broken);
        EXPECT_EQ(Localization(kite::Language::ENGLISH).getString("A"), "A");
    }
    // No file at all.
    kite::FileUtils::getInstance()->setSearchPaths({folder / "nothing"});
    EXPECT_EQ(Localization(kite::Language::JAPANESE).getString("A"), "A");
}

// A byte-order mark at the start, which editors put there, is read past in
// both files; one anywhere else is damage as before, and a file that is
// only a mark holds nothing.
TEST_F(LocalizationTest, AByteOrderMarkAtTheStartIsAccepted)
{
    const std::string mark = "\xEF\xBB\xBF";
    writeFiles(mark + R"({"HELLO": "Hello"})", mark + R"({"HELLO": "こんにちは"})");
    const Localization english(kite::Language::ENGLISH);
    EXPECT_TRUE(english.hasTexts());
    EXPECT_EQ(english.getString("HELLO"), "Hello");
    EXPECT_EQ(Localization(kite::Language::JAPANESE).getString("HELLO"), "こんにちは");

    for (const std::string& damaged : {mark + mark + R"({"HELLO": "x"})", R"( )" + mark + R"({"HELLO": "x"})", mark}) {
        writeFiles(damaged, damaged);
        const Localization texts(kite::Language::ENGLISH);
        EXPECT_FALSE(texts.hasTexts());
        EXPECT_EQ(texts.getString("HELLO"), "HELLO");
    }
}

TEST_F(LocalizationTest, PrintfSignatures)
{
    const std::pair<const char*, const char*> cases[] = {
        {"plain text", ""},
        {"100%% done", ""},
        {"%d of %s", "%d %s"},
        {"%-8.2f dBm, %lld ms, %zu", "%f %lld %zu"},
        {"%5s|%05x|%c|%%|%g", "%s %x %c %g"},
        {"%n", "?"},
        {"%*d", "?"},
        {"%1$d", "?"},
        {"ends with %", "?"},
        {"50% off", "%o"},
        // A translated text must not make one call allocate gigabytes.
        {"%100.100f|%-100s", "%f %s"},
        {"%.999999999f", "?"},
        {"%101d", "?"},
        {"%5.101f", "?"},
        {"%99999999999999999999d", "?"},
        {"%1.2.3f", "?"},
    };
    for (const auto& [format, signature] : cases)
        EXPECT_EQ(printfSignature(format), signature) << format;
}

// A text whose placeholders differ from the arguments is never used as the
// format: the key comes back instead of a crash or a leak of the stack.
TEST_F(LocalizationTest, FormatsOnlyMatchingTexts)
{
    writeFiles(
        R"({"COUNT": "%d networks on %s", "SWAPPED": "%s networks on %d", "EXTRA": "%d %d %s", "PCT": "%d%%", "HUGE": "%.999999999f dB"})",
        "{}");
    Localization::reload(kite::Language::ENGLISH);
    EXPECT_EQ(LOCALIZE_FORMAT("COUNT", "%d %s", 12, "2.4 GHz"), "12 networks on 2.4 GHz");
    EXPECT_EQ(LOCALIZE_FORMAT("PCT", "%d", 40), "40%");
    EXPECT_EQ(LOCALIZE_FORMAT("SWAPPED", "%d %s", 12, "x"), "SWAPPED");
    EXPECT_EQ(LOCALIZE_FORMAT("EXTRA", "%d %s", 12, "x"), "EXTRA");
    EXPECT_EQ(LOCALIZE_FORMAT("ABSENT", "%d", 1), "ABSENT");
    EXPECT_EQ(LOCALIZE_FORMAT("HUGE", "%f", 1.0), "HUGE");
    EXPECT_EQ(LOCALIZE("COUNT"), "%d networks on %s");
}

// A file nested deeper than a file of texts ever is reads as damaged, as
// deep as it goes, without exhausting the stack; one within the bound keeps
// its texts.
TEST_F(LocalizationTest, DeepNestingIsDamageNotACrash)
{
    const auto nested = [](int depth) {
        return R"({"A": "a", "B": )" + std::string(static_cast<size_t>(depth), '[') +
               std::string(static_cast<size_t>(depth), ']') + "}";
    };
    const struct {
        int depth;
        bool readable;
    } cases[] = {
        {1, true}, {Localization::maxNesting - 1, true}, {Localization::maxNesting, false}, {1'000'000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        writeFiles(nested(c.depth), "{}");
        const Localization texts(kite::Language::ENGLISH);
        EXPECT_EQ(texts.hasTexts(), c.readable);
        EXPECT_EQ(texts.getString("A"), c.readable ? "a" : "A");
        EXPECT_EQ(texts.getString("B"), "B");
    }
}

// A line with an English text reads whatever the file holds: the
// translation when it takes the arguments, else the English text, never
// the bare key.
TEST_F(LocalizationTest, LinesWithAnEnglishTextReadWhateverTheFileHolds)
{
    const std::string english = "The folder /x cannot be written (full)";
    const struct {
        const char* name;
        std::string file;
        std::string formatted;
        std::string plain;
    } cases[] = {
        {"translated", R"({"LINE": "Dossier %s : %s", "PLAIN": "Rien"})", "Dossier /x : full", "Rien"},
        {"the key missing", R"({"OTHER": "x"})", english, "Nothing"},
        {"other placeholders", R"({"LINE": "%d %s"})", english, "Nothing"},
        {"one placeholder fewer", R"({"LINE": "Dossier %s"})", english, "Nothing"},
        {"not a text", R"({"LINE": 3, "PLAIN": ["Rien"]})", english, "Nothing"},
        {"cut short", R"({"LINE": "Dossier %s : %s", "PLAIN": "Ri)", english, "Nothing"},
        {"nested a million deep",
         R"({"LINE": "Dossier %s : %s", "X": )" + std::string(1'000'000, '[') + std::string(1'000'000, ']') + "}",
         english, "Nothing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFiles(c.file, c.file);
        Localization::reload(kite::Language::ENGLISH);
        EXPECT_EQ(LOCALIZE_FORMAT_OR("LINE", "The folder %s cannot be written (%s)", "/x", "full"), c.formatted);
        EXPECT_EQ(LOCALIZE_OR("PLAIN", "Nothing"), c.plain);
        EXPECT_EQ(localizeTextsOr("LINE", "The folder %s cannot be written (%s)", {"/x", "full"}), c.formatted);
    }
}

// The texts of a table's line fill its plain "%s" in order, taken as they
// are (a "%s" in a path is not a placeholder); any other conversion, or a
// count that differs, fills nothing.
TEST(LaunchTextFilling, PlainPlaceholdersTakeTheTextsInOrder)
{
    const struct {
        const char* format;
        std::vector<std::string> texts;
        std::optional<std::string> filled;
    } cases[] = {
        {"No placeholder", {}, "No placeholder"},
        {"%s then %s", {"a", "b"}, "a then b"},
        {"%s at 100%%", {"/tmp/%s%d"}, "/tmp/%s%d at 100%"},
        {"%s and %s", {"a"}, std::nullopt},
        {"%s", {"a", "b"}, std::nullopt},
        {"%d items", {"3"}, std::nullopt},
        {"%5s wide", {"a"}, std::nullopt},
        {"ends in %", {}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fillTexts(c.format, c.texts), c.filled) << c.format;
}

} // namespace
