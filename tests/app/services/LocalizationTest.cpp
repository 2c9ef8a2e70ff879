#include "services/Localization.h"

#include "platform/FileUtils.h"

#include "../../support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

// Serves localisation files from a temporary folder through the search
// paths, and puts the old paths back afterwards.
class LocalizationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        oldPaths = kite::FileUtils::getInstance()->getSearchPaths();
        kite::FileUtils::getInstance()->setSearchPaths({folder.path()});
    }
    void TearDown() override
    {
        kite::FileUtils::getInstance()->setSearchPaths(oldPaths);
        kite::FileUtils::getInstance()->purgeCachedEntries();
    }
    void writeFiles(const std::string& english, const std::string& japanese)
    {
        folder.write("localization/en.json", english);
        folder.write("localization/jp.json", japanese);
        kite::FileUtils::getInstance()->purgeCachedEntries();
    }

    kite::test::TempFolder folder;
    std::vector<std::string> oldPaths;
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
    for (const char* broken : {"", "no brace at all", R"({"A": "unterminated})", R"(["A", "list"])",
                               R"({"A": "x"} trailing})"}) {
        SCOPED_TRACE(broken);
        writeFiles(broken, broken);
        EXPECT_EQ(Localization(kite::Language::ENGLISH).getString("A"), "A");
    }
    // No file at all.
    kite::FileUtils::getInstance()->setSearchPaths({folder / "nothing"});
    EXPECT_EQ(Localization(kite::Language::JAPANESE).getString("A"), "A");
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
    };
    for (const auto& [format, signature] : cases)
        EXPECT_EQ(printfSignature(format), signature) << format;
}

// A text whose placeholders differ from the arguments is never used as the
// format: the key comes back instead of a crash or a leak of the stack.
TEST_F(LocalizationTest, FormatsOnlyMatchingTexts)
{
    writeFiles(R"({"COUNT": "%d networks on %s", "SWAPPED": "%s networks on %d", "EXTRA": "%d %d %s", "PCT": "%d%%"})",
               "{}");
    Localization::setLanguage(kite::Language::ENGLISH);
    // The singleton loads the files above on its first lookup here.
    EXPECT_EQ(LOCALIZE_FORMAT("COUNT", "%d %s", 12, "2.4 GHz"), "12 networks on 2.4 GHz");
    EXPECT_EQ(LOCALIZE_FORMAT("PCT", "%d", 40), "40%");
    EXPECT_EQ(LOCALIZE_FORMAT("SWAPPED", "%d %s", 12, "x"), "SWAPPED");
    EXPECT_EQ(LOCALIZE_FORMAT("EXTRA", "%d %s", 12, "x"), "EXTRA");
    EXPECT_EQ(LOCALIZE_FORMAT("ABSENT", "%d", 1), "ABSENT");
    EXPECT_EQ(LOCALIZE("COUNT"), "%d networks on %s");
}

} // namespace
