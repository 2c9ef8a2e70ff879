/*
 * Pins down how outside text becomes a file name, how a free name is picked, and how the file is
 * then created under it. The text cases compare strings alone, while the tests that touch the disk
 * each work in a TempFolder of their own. Picking and creating are separate steps: freeFileName
 * only returns a name, and createFileExclusively is what refuses, with EEXIST, a name that
 * something already holds.
 */
#include "services/SafeFileNames.h"

#include "../../support/FileModes.h"
#include "../../support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace {

TEST(SafeFileNamesTest, OutsideTextBecomesOnePartThatStaysInItsFolder)
{
    struct Case {
        std::string text;
        // Counted in characters, not bytes: a limit of 2 keeps two three-byte characters, six
        // bytes, and cuts between characters.
        size_t maxCharacters;
        std::string part;
    };
    // Separators become underscores, and so does a leading dot, but later dots stay:
    // "../../etc/passwd" gives "_._.._etc_passwd". Control characters and bytes that are not UTF-8
    // each become U+FFFD, so two bad bytes give two marks.
    const Case cases[] = {
        {"Office", 32, "Office"},
        {"../../etc/passwd", 32, "_._.._etc_passwd"},
        {"a\\b:c*d?e\"f<g>h|i", 32, "a_b_c_d_e_f_g_h_i"},
        {".hidden", 32, "_hidden"},
        {std::string("tab\there\x7f", 9), 32, "tab\xEF\xBF\xBDhere\xEF\xBF\xBD"},
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 2, "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"\xFF\xFE", 32, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"", 32, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(safeFileNamePart(c.text, c.maxCharacters), c.part) << c.text;
}

// A typed name with a control in it (a pasted line break, an escape
// sequence, a C1 control) is refused whole, never saved as it stands.
TEST(SafeFileNamesTest, ATypedNameTakesNoControlCharacter)
{
    for (const char* bad : {"ab\ncd.db", "ab\x1b[31mg.db", "tab\t.db", "del\x7F.db", "csi\xC2\x9B.db", "a\\b.db"})
        EXPECT_FALSE(isTypedFileName(bad)) << bad;
    // U+00A0 is encoded as C2 A0, just past the C1 controls (C2 80 to C2 9F), so refusing
    // everything after a C2 byte would fail here.
    for (const char* good : {"Lab 1.db", "\xE5\xAE\x9F\xE9\xA8\x93.db", "nbsp\xC2\xA0.db"})
        EXPECT_TRUE(isTypedFileName(good)) << good;
}

TEST(SafeFileNamesTest, AFreeNameNeverReplacesAFileAndKeepsTheCallersSuffixStyle)
{
    kite::test::TempFolder folder;
    const std::string dir = folder.path() + "/";
    EXPECT_EQ(freeFileName(dir, "log.csv", "_"), "log.csv");
    folder.write("log.csv", "1");
    EXPECT_EQ(freeFileName(dir, "log.csv", "_"), "log_2.csv");
    folder.write("log_2.csv", "2");
    EXPECT_EQ(freeFileName(dir, "log.csv", "_"), "log_3.csv");
    // The count belongs to the suffix style: log_2.csv is taken, yet log-2.csv is still free.
    EXPECT_EQ(freeFileName(dir, "log.csv", "-"), "log-2.csv");
    folder.write("noext", "");
    EXPECT_EQ(freeFileName(dir, "noext", "_"), "noext_2");
    // Every suffix taken: none, rather than a loop without end.
    EXPECT_EQ(freeFileName(dir, "log.csv", "_", 2), std::nullopt);
}

TEST(SafeFileNamesTest, ExclusiveCreationRefusesAnExistingFileAndLeavesItWhole)
{
    kite::test::TempFolder folder;
    const std::string path = folder.write("kept.db", "contents");
    // Cleared first, so that EEXIST can only come from the call below.
    errno = 0;
    EXPECT_EQ(createFileExclusively(path), nullptr);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(kite::test::TempFolder::read(path), "contents");

    std::FILE* fresh = createFileExclusively(folder / "new.db");
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(std::fputs("x", fresh), 1);
    // Closing flushes the buffered text; reading the file before this could find it empty.
    std::fclose(fresh);
    EXPECT_EQ(kite::test::TempFolder::read(folder / "new.db"), "x");
    EXPECT_EQ(createFileExclusively(folder / "missing/new.db"), nullptr);

    // A link in the name's place is refused, not followed.
    std::filesystem::create_symlink(path, folder / "link.db");
    errno = 0;
    EXPECT_EQ(createFileExclusively(folder / "link.db"), nullptr);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(kite::test::TempFolder::read(path), "contents");
}

// What these files hold is the survey's: the owner's only, whatever the
// umask.
TEST(SafeFileNamesTest, ANewFileIsReadableByItsOwnerOnly)
{
    kite::test::TempFolder folder;
    // With a umask of 0 nothing is masked out, so 0600 has to come from the creation itself.
    const kite::test::ScopedUmask permissive(0);
    std::FILE* written = createFileExclusively(folder / "written.pdf");
    ASSERT_NE(written, nullptr);
    std::fclose(written);
    EXPECT_EQ(kite::test::permissionBits(folder / "written.pdf"), kite::test::FileMode(0600));
}

TEST(SafeFileNamesTest, ANameIsTooLongPastTheFileSystemsByteCount)
{
    std::string cjk;
    // 85 characters of three bytes make 255 bytes, exactly the longest name that passes.
    for (int i = 0; i < 85; ++i)
        cjk += "\xE6\x97\xA5";
    const struct {
        std::string name;
        bool tooLong;
    } cases[] = {
        {std::string(255, 'a'), false},
        {std::string(256, 'a'), true},
        {cjk, false},        // 255 bytes
        {cjk + ".db", true}, // 258 bytes, though 87 characters
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isFileNameTooLong(c.name), c.tooLong) << c.name.size();
}

} // namespace
