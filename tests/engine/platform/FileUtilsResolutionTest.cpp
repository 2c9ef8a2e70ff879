/*
 * Checks how a requested name becomes a full path: the lookup dictionary may rename it, then the
 * search paths and resolution folders are tried in order, and what is found is cached. The tests
 * put real files below the fixture's root, resolve a name once to fill the cache, then change the
 * disk or the settings and resolve it again. An old answer shows that the cache was kept, a new
 * one that it was dropped, so the order of the steps matters. The settings live in the singleton,
 * which the fixture makes anew for each test.
 */
#include "platform/FileUtils.h"

#include <filesystem>

#include "FileUtilsTestSupport.h"

using Paths = std::vector<std::string>;

TEST_F(FileUtilsTest, FirstSearchPathWinsAndCacheHoldsUntilPurged)
{
    files->setSearchPaths({"res/desktop/sd", "res"});
    // Non-empty entries gain a trailing slash, and an empty entry, which searches the top resource
    // folder, is appended when the list has none.
    EXPECT_EQ(files->getSearchPaths(), (Paths{"res/desktop/sd/", "res/", ""}));
    const std::string sd = root.write("res/desktop/sd/icon.png", "sd");
    root.write("res/icon.png", "plain");
    root.write("res/fonts/a.ttf", "font");
    root.write("top.txt", "top");

    EXPECT_EQ(files->fullPathForFilename("icon.png"), sd);
    EXPECT_EQ(files->fullPathForFilename("fonts/a.ttf"), root / "res/fonts/a.ttf");
    EXPECT_EQ(files->fullPathForFilename("top.txt"), root / "top.txt") << "the bundle's top folder comes last";

    std::filesystem::remove(sd);
    // The file is gone from the disk, yet its path still comes back: a cached file is not checked
    // again until the purge.
    EXPECT_EQ(files->fullPathForFilename("icon.png"), sd) << "cached";
    files->purgeCachedEntries();
    EXPECT_EQ(files->fullPathForFilename("icon.png"), root / "res/icon.png");

    EXPECT_EQ(files->fullPathForFilename(""), "");
    // An absolute name comes back unchanged even if nothing is there, while a relative name that
    // is not found gives an empty string.
    EXPECT_EQ(files->fullPathForFilename("/no/such/file"), "/no/such/file");
    EXPECT_EQ(files->fullPathForFilename("missing.png"), "");
    EXPECT_TRUE(files->isFileExist("icon.png"));
    EXPECT_FALSE(files->isFileExist("missing.png"));
    // For an absolute name the answer has to come from the disk, as fullPathForFilename hands such
    // names back unchecked.
    EXPECT_FALSE(files->isFileExist(root / "missing.png"));
}

TEST_F(FileUtilsTest, SearchPathAndResolutionLists)
{
    files->setSearchPaths({"a", "b/", "", "/abs"});
    // The list already has an empty entry, so it keeps its place in the order and no second one is
    // appended.
    EXPECT_EQ(files->getSearchPaths(), (Paths{"a/", "b/", "", "/abs/"}));
    EXPECT_EQ(files->getOriginalSearchPaths(), (Paths{"a", "b/", "", "/abs"}));
    files->setSearchPaths({"a"});
    EXPECT_EQ(files->getSearchPaths(), (Paths{"a/", ""}));

    files->setSearchResolutionsOrder({"hd"});
    EXPECT_EQ(files->getSearchResolutionsOrder(), (Paths{"hd/", ""}));
    files->setSearchResolutionsOrder({"", "hd"});
    EXPECT_EQ(files->getSearchResolutionsOrder(), (Paths{"", "hd/"}));
}

TEST_F(FileUtilsTest, ResolutionFolderSitsBetweenNameFolderAndFile)
{
    files->setSearchPaths({"res"});
    root.write("res/fonts/hd/a.ttf", "hd");
    root.write("res/fonts/a.ttf", "plain");
    files->setSearchResolutionsOrder({"hd"});
    // The name is split at its folder and the resolution goes between the parts: res/ + fonts/ +
    // hd/ + a.ttf.
    EXPECT_EQ(files->fullPathForFilename("fonts/a.ttf"), root / "res/fonts/hd/a.ttf");

    // The same list again keeps the cache; a new one clears it.
    std::filesystem::remove(root / "res/fonts/hd/a.ttf");
    // The earlier {"hd"} is held as {"hd/", ""}, so the lists count as the same once they are
    // brought to that form.
    files->setSearchResolutionsOrder({"hd/", ""});
    EXPECT_EQ(files->fullPathForFilename("fonts/a.ttf"), root / "res/fonts/hd/a.ttf");
    files->setSearchResolutionsOrder({"sd"});
    // No sd folder exists, so the search falls through to the appended empty entry and finds the
    // plain file.
    EXPECT_EQ(files->fullPathForFilename("fonts/a.ttf"), root / "res/fonts/a.ttf");

    // Adding a folder in front keeps what is cached.
    root.write("res/fonts/xx/a.ttf", "xx");
    files->addSearchResolutionsOrder("xx", true);
    EXPECT_EQ(files->getSearchResolutionsOrder().front(), "xx/");
    EXPECT_EQ(files->fullPathForFilename("fonts/a.ttf"), root / "res/fonts/a.ttf");
    files->purgeCachedEntries();
    EXPECT_EQ(files->fullPathForFilename("fonts/a.ttf"), root / "res/fonts/xx/a.ttf");
}

TEST_F(FileUtilsTest, LookupDictionaryMapsNamesAndIsCachedUnderTheRequest)
{
    root.write("real.png", "r");
    root.write("other.png", "o");
    files->setFilenameLookupDictionary({{"alias.png", kite::Value("real.png")}});
    EXPECT_EQ(files->getMappedFilename("alias.png"), "real.png");
    EXPECT_EQ(files->getMappedFilename("plain.png"), "plain.png");
    EXPECT_EQ(files->fullPathForFilename("alias.png"), root / "real.png");
    files->setFilenameLookupDictionary({{"alias.png", kite::Value("other.png")}});
    // The previous lookup had already resolved alias.png to real.png, so a new dictionary must not
    // leave that answer in use.
    EXPECT_EQ(files->fullPathForFilename("alias.png"), root / "other.png");
    // The mapped name takes the folder of the second argument, sheets/ + other.png. No such file
    // exists here, so the result is a composed path and no proof that the file is there.
    EXPECT_EQ(files->fullPathFromRelativeFile("alias.png", "sheets/a.plist"), "sheets/other.png");
    EXPECT_EQ(files->fullPathFromRelativeFile("b.png", "a.plist"), "b.png");
}

TEST_F(FileUtilsTest, LookupDictionaryFileNeedsVersionOne)
{
    const auto lookupFile = [](int version) {
        return "<plist><dict><key>metadata</key><dict><key>version</key><integer>" + std::to_string(version) +
               "</integer></dict><key>filenames</key><dict><key>a.png</key><string>b.png</string></dict></dict>"
               "</plist>";
    };
    root.write("v2.plist", lookupFile(2));
    root.write("v1.plist", lookupFile(1));
    root.write("broken.plist", "<plist><dict><key>metadata</key><string>x</string></dict></plist>");
    files->loadFilenameLookupDictionaryFromFile("v2.plist");
    files->loadFilenameLookupDictionaryFromFile("broken.plist");
    files->loadFilenameLookupDictionaryFromFile("missing.plist");
    // Wrong version, malformed metadata and a missing file all leave the dictionary as it was, so
    // a.png still maps to itself. Version 1 is loaded last so that its mapping cannot hide a
    // wrongly accepted earlier one.
    EXPECT_EQ(files->getMappedFilename("a.png"), "a.png");
    files->loadFilenameLookupDictionaryFromFile("v1.plist");
    EXPECT_EQ(files->getMappedFilename("a.png"), "b.png");
}

TEST_F(FileUtilsTest, DirectoriesResolveAndCachedOnesAreRechecked)
{
    files->setSearchPaths({root.path() + "/base"});
    std::filesystem::create_directories(root / "base/shaders");
    EXPECT_TRUE(files->isDirectoryExist("shaders"));
    EXPECT_TRUE(files->isDirectoryExist(root / "base/shaders"));
    EXPECT_FALSE(files->isDirectoryExist("fonts"));
    std::filesystem::remove(root / "base/shaders");
    // Unlike the file in the first test, a folder found before is looked for on the disk again,
    // with no purge needed.
    EXPECT_FALSE(files->isDirectoryExist("shaders"));
}

TEST_F(FileUtilsTest, WritablePathIsDocumentsUnlessOverridden)
{
    const std::string documents = files->getWritablePath();
    EXPECT_EQ(documents.back(), '/');
    EXPECT_NE(documents.find("Documents"), std::string::npos);
    files->setWritablePath("/tmp/scout");
    // An override is returned as given, without the trailing slash that the default has, so code
    // that appends a file name must allow for that.
    EXPECT_EQ(files->getWritablePath(), "/tmp/scout");
}
