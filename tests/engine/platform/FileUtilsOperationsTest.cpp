/*
 * Exercises the blocking file calls on a temporary folder, root, through the files object; both
 * come from the shared fixture. Results are checked against the disk with std::filesystem and
 * TempFolder::read where possible, so that a call is not judged only by its own return value. The
 * zip test builds its archive with minizip and later damages it in place.
 */
#include "platform/FileUtils.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>

#include "FileUtilsTestSupport.h"

using kite::FileReadStatus;

namespace {

FileReadStatus statusOf(kite::FileUtils* files, const std::string& name)
{
    std::string text;
    kite::ResizableBufferAdapter<std::string> buffer(&text);
    return files->getContents(name, &buffer);
}

// A zip archive with stored (uncompressed) entries, so a test can damage
// an entry's bytes in place.
void writeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries)
{
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    // A failed ASSERT leaves only this helper, which must return void for that; the calling test
    // goes on.
    ASSERT_NE(zip, nullptr);
    for (const auto& [name, contents] : entries) {
        zip_fileinfo info{};
        // The last two zeros are method and level. Method 0 stores the contents unchanged, which
        // lets the damage test find them as plain text in the archive.
        ASSERT_EQ(zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0), ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zip, contents.data(), static_cast<unsigned>(contents.size())), ZIP_OK);
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
}

} // namespace

TEST_F(FileUtilsTest, ReadStatusesAndWholeBytes)
{
    root.write("empty.txt", "");
    root.write("nul.bin", std::string("a\0b\0", 4));
    std::filesystem::create_directories(root / "folder");
    EXPECT_EQ(statusOf(files, ""), FileReadStatus::NotFound);
    EXPECT_EQ(statusOf(files, "missing"), FileReadStatus::NotFound);
    EXPECT_EQ(statusOf(files, "folder"), FileReadStatus::NotRegularFile);
    EXPECT_EQ(statusOf(files, "empty.txt"), FileReadStatus::Ok);

    EXPECT_EQ(files->getStringFromFile("nul.bin"), std::string("a\0b\0", 4));
    EXPECT_EQ(files->getStringFromFile("missing"), "");
    const kite::Data data = files->getDataFromFile("nul.bin");
    ASSERT_EQ(data.getSize(), 4);
    EXPECT_EQ(data.getBytes()[2], 'b');
    // An empty file yields null data even though its read status is Ok, so null data alone does
    // not mean that the read failed.
    EXPECT_TRUE(files->getDataFromFile("empty.txt").isNull());

    EXPECT_EQ(files->getFileSize("nul.bin"), 4);
    // A missing file gives 0 when named relatively but -1 when given by its full path.
    EXPECT_EQ(files->getFileSize("missing"), 0);
    EXPECT_EQ(files->getFileSize(root / "missing"), -1);
}

TEST_F(FileUtilsTest, FileExtensionOfTheLastComponent)
{
    // The extension runs from the last dot of the last component and is lowercased, dot included.
    // The dot in "old.dir/readme" belongs to a folder and does not count, while ".hidden" is an
    // extension as a whole.
    const std::pair<const char*, const char*> cases[] = {
        {"a/b.TXT", ".txt"}, {"old.dir/readme", ""},     {"readme", ""}, {"x/.hidden", ".hidden"},
        {"a.tar.GZ", ".gz"}, {"dir.d/file.Png", ".png"}, {"", ""},
    };
    for (const auto& [path, extension] : cases) {
        EXPECT_EQ(files->getFileExtension(path), extension) << path;
    }
}

TEST_F(FileUtilsTest, WritesReplaceWholeFilesOrNothing)
{
    const std::string path = root / "out.bin";
    // Empty data is a valid write and leaves a file of zero bytes.
    EXPECT_TRUE(files->writeDataToFile(kite::Data(), path));
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    EXPECT_TRUE(files->writeStringToFile(std::string("x\0y", 3), path));
    EXPECT_EQ(kite::test::TempFolder::read(path), std::string("x\0y", 3));

    // Missing parent folders are not created by a write.
    EXPECT_FALSE(files->writeStringToFile("lost", root / "no/such/folder/f"));
    std::filesystem::create_directories(root / "busy");
    root.write("busy/inside", "kept");
    // The target is a folder that is not empty, so the write must fail and leave its contents
    // alone.
    EXPECT_FALSE(files->writeStringToFile("lost", root / "busy"));
    EXPECT_EQ(kite::test::TempFolder::read(root / "busy/inside"), "kept");
}

TEST_F(FileUtilsTest, RenameJoinsFolderAndSafeNamesWithoutReplacing)
{
    const std::string folder = root.path() + "/x/";
    root.write("x/a", "A");
    root.write("x/taken", "T");
    // Sits beside the folder x, ready for the concatenation case below, where ".../x" followed by
    // "a" names this file.
    root.write("xa", "outside");
    EXPECT_TRUE(files->renameFile(folder, "a", "b"));
    EXPECT_EQ(kite::test::TempFolder::read(root / "x/b"), "A");
    EXPECT_FALSE(std::filesystem::exists(root / "x/a"));

    // Plain concatenation: a folder without "/" joins onto its last name.
    EXPECT_TRUE(files->renameFile(root / "x", "a", "c"));
    EXPECT_EQ(kite::test::TempFolder::read(root / "xc"), "outside");

    // Each name is refused both as the new and as the old name. The bytes C2 85 and C2 9B are the
    // UTF-8 forms of the control characters U+0085 and U+009B, so looking for bytes below 0x20
    // would miss them. The "csi" literal is split because the 2 would otherwise be read as part of
    // the hex escape.
    for (const std::string& bad :
         std::vector<std::string>{"", ".", "..", "../escape", "sub/name", std::string("nul\0x", 5), "ab\ncd",
                                  "tab\tbed", "ab\x1b[31mg.db", "del\x7F",
                                  "csi\xC2\x9B"
                                  "2J",
                                  "next\xC2\x85line"}) {
        EXPECT_FALSE(files->renameFile(folder, "b", bad)) << bad;
        EXPECT_FALSE(files->renameFile(folder, bad, "fresh")) << bad;
        EXPECT_FALSE(kite::FileUtils::isSafeFileName(bad)) << bad;
    }
    EXPECT_TRUE(kite::FileUtils::isSafeFileName("Tobrelin_2026-12-15.csv"));
    // Past the controls: a no-break space, Japanese.
    EXPECT_TRUE(kite::FileUtils::isSafeFileName("a\xC2\xA0"
                                                "b \xE5\xAE\x9F\xE9\xA8\x93.db"));
    // The target exists, so the folder form refuses; the next two checks show that neither file
    // changed.
    EXPECT_FALSE(files->renameFile(folder, "b", "taken"));
    EXPECT_EQ(kite::test::TempFolder::read(root / "x/taken"), "T");
    EXPECT_EQ(kite::test::TempFolder::read(root / "x/b"), "A");

    EXPECT_TRUE(files->renameFile(root / "x/b", root / "x/taken")) << "the two-path form replaces";
    EXPECT_TRUE(files->removeFile(root / "x/taken"));
    // The second removal fails because the file is already gone.
    EXPECT_FALSE(files->removeFile(root / "x/taken"));
}

TEST_F(FileUtilsTest, ListingsInStreamOrder)
{
    root.write("top/f", "");
    root.write("top/d/g", "");
    // The doubled slash at the end is reduced to one in the listed paths.
    auto listed = files->listFiles(root.path() + "/top//");
    // Directory order is up to the file system, so the list is sorted. "../" comes before "./"
    // because '.' sorts before '/'.
    std::sort(listed.begin(), listed.end());
    const std::string top = root.path() + "/top/";
    EXPECT_EQ(listed, (std::vector<std::string>{top + "../", top + "./", top + "d/", top + "f"}));

    std::vector<std::string> all{"kept"};
    files->listFilesRecursively(top, &all);
    // The earlier element plus d/, d/g and f: results are appended, and unlike the plain listing
    // there are no "./" or "../" entries.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0], "kept");
    const auto d = std::find(all.begin(), all.end(), top + "d/");
    ASSERT_NE(d, all.end());
    // Guards the dereference of d + 1 below, as d/ could be the last element.
    ASSERT_NE(d + 1, all.end());
    EXPECT_EQ(*(d + 1), top + "d/g") << "a folder is followed by its contents";
    EXPECT_NE(std::find(all.begin(), all.end(), top + "f"), all.end());

    EXPECT_TRUE(files->listFiles(root / "missing").empty());
    EXPECT_TRUE(files->listFiles("").empty());
}

TEST_F(FileUtilsTest, FolderTreesAreMadeAndRemovedWithoutFollowingLinks)
{
    EXPECT_TRUE(files->createDirectory(root / "a/b/c"));
    EXPECT_TRUE(std::filesystem::is_directory(root / "a/b/c"));
    // Creating a folder that already exists counts as success.
    EXPECT_TRUE(files->createDirectory(root / "a/b/c"));

    kite::test::TempFolder outside;
    outside.write("precious", "p");
    // The link points out of the tree being removed. A removal that followed it would delete the
    // file in the other folder.
    std::filesystem::create_directory_symlink(outside.path(), root / "a/b/link");
    EXPECT_TRUE(files->removeDirectory(root / "a"));
    EXPECT_FALSE(std::filesystem::exists(root / "a"));
    EXPECT_EQ(kite::test::TempFolder::read(outside / "precious"), "p");
    EXPECT_FALSE(files->removeDirectory(""));
    EXPECT_FALSE(files->removeDirectory(root / "missing"));
}

TEST_F(FileUtilsTest, ZipEntriesReadWholeAndChecked)
{
    const std::string zipPath = root / "pack.zip";
    writeZip(zipPath, {{"Data.txt", "hello zip"}, {"empty", ""}});
    int64_t size = -1;
    unsigned char* bytes = files->getFileDataFromZip(zipPath, "Data.txt", &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), static_cast<size_t>(size)), "hello zip");
    std::free(bytes);

    // An empty entry gives a buffer with size 0, and the non-null pointer is what tells it from a
    // failure, which also reports size 0.
    bytes = files->getFileDataFromZip(zipPath, "empty", &size);
    EXPECT_NE(bytes, nullptr);
    EXPECT_EQ(size, 0);
    std::free(bytes);

    // In turn: a name differing only in case, an absent entry, an absent archive and an empty
    // archive path. The size is set back to -1 each time to show that every failure stores 0.
    for (const auto& [archive, entry] : std::vector<std::pair<std::string, std::string>>{
             {zipPath, "data.txt"}, {zipPath, "nothing"}, {root / "none.zip", "Data.txt"}, {"", "Data.txt"}}) {
        size = -1;
        EXPECT_EQ(files->getFileDataFromZip(archive, entry, &size), nullptr) << entry;
        EXPECT_EQ(size, 0);
    }

    // Damage the stored bytes: the CRC no longer matches.
    std::string archiveBytes = kite::test::TempFolder::read(zipPath);
    const size_t at = archiveBytes.find("hello zip");
    ASSERT_NE(at, std::string::npos);
    // One letter is swapped for another, so all lengths and offsets in the archive stay valid and
    // only the checksum can reveal the change.
    archiveBytes[at] = 'j';
    root.write("pack.zip", archiveBytes);
    size = -1;
    EXPECT_EQ(files->getFileDataFromZip(zipPath, "Data.txt", &size), nullptr);
    EXPECT_EQ(size, 0);
}
