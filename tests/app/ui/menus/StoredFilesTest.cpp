/*
 * Checks the helpers behind a list of stored files: matching an extension, shortening a title and
 * listing a folder. The text helpers get plain values, while the listing runs on a real folder
 * filled beforehand. Names are sorted before the comparison, so the listing itself may return them
 * in any order.
 */
#include "DataFolder.h"

#include "records/Utf8.h"
#include "ui/menus/StoredFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

TEST(StoredFilesTest, ExtensionIsThePartAfterTheLastDotInAnyCase)
{
    const struct {
        const char* name;
        bool db;
    } cases[] = {
        {"capture.db", true},   {"CAPTURE.DB", true}, {"a.b.Db", true},          {"db", false},
        {"capture.dbx", false}, {"capture.", false},  {"capture.db.csv", false}, {".db", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hasExtension(c.name, "db"), c.db) << c.name;
    }
}

TEST(StoredFilesTest, LongNamesKeepTheirHeadAndTailAroundThreeDots)
{
    const std::string name42(42, 'a');
    EXPECT_EQ(shortenedTitle(name42, 42, 19, 20), name42);
    const std::string name43 = std::string(19, 'h') + "MIDDLE" + std::string(18, 't');
    // One character over the limit of 42: the first 19 and the last 20 stay, so the tail starts at
    // 43 - 20 = 23 and reads "LE" and the 18 t's.
    EXPECT_EQ(shortenedTitle(name43, 42, 19, 20), name43.substr(0, 19) + "..." + name43.substr(23));
    EXPECT_EQ(utf8Length(shortenedTitle(name43, 42, 19, 20)), 42u);
    // Characters, not bytes: a name of 38 two-byte characters is cut as 38.
    std::string greek;
    for (int i = 0; i < 38; ++i) {
        greek += "\xce\xbb";
    }
    // 8 characters are 16 bytes and 26 are 52. The tail can be sliced from the start because all
    // characters are alike.
    EXPECT_EQ(shortenedTitle(greek, 37, 8, 26), std::string(greek, 0, 16) + "..." + std::string(greek, 0, 52));
    // A class without limits shows every name as the dots alone.
    EXPECT_EQ(shortenedTitle("log.csv", 0, 0, 0), "...");
    EXPECT_EQ(storedFileTitle({"a"}, 1, 42, 19, 20), "[Unknown]");
    EXPECT_EQ(storedFileTitle({"a"}, -1, 42, 19, 20), "[Unknown]");
}

TEST(StoredFilesTest, ListingKeepsRegularFilesOnly)
{
    menus_test::DataFolder folder;
    folder.write("one.db");
    folder.write("two.csv");
    std::filesystem::create_directory(folder.file("folder.db"));
    // The link leads to a regular file and is still left out.
    std::filesystem::create_symlink(folder.file("one.db"), folder.file("link.db"));
    std::vector<std::string> names = listRegularFiles(folder.path());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"one.db", "two.csv"}));
    EXPECT_TRUE(listRegularFiles(folder.file("missing/")).empty());
}

} // namespace
