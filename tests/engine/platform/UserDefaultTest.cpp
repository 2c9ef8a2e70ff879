/*
 * Tests a key-value settings store together with the older XML file whose entries move into it as
 * keys are looked up. The fixture points both storage folders at temporary ones and rebuilds the
 * singletons before each test, so values travel from getter or setter to the store, and from there
 * to a plist on disk. Tests look at the result from three sides: the getters, the text of the XML
 * file, and a second store object opened on the plist. File watchers count opens and replacements
 * where the number of disk accesses matters.
 */
#include "platform/UserDefault.h"

#include "appkit/StandardFolders.h"
#include "appkit/UserDefaults.h"
#include "platform/FileUtils.h"

#include <gtest/gtest.h>

#include <cstring>

#include "../../support/FileEvents.h"
#include "../../support/TempFolder.h"

using kite::Data;
using kite::UserDefault;

namespace {

// The legacy path is built once per process, so every test of this program
// shares one Caches folder; each test gets its own Config folder.
const kite::test::TempFolder& cachesFolder()
{
    // A function-local static keeps one folder, and so one path, until the process ends, which the
    // path built once per process relies on.
    static kite::test::TempFolder folder;
    return folder;
}

class UserDefaultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder overrides come before the resets, so that the instances created afterwards
        // find their files in the temporary folders.
        appkit::setStandardFolderOverride(appkit::StandardFolder::Caches, cachesFolder().path());
        appkit::setStandardFolderOverride(appkit::StandardFolder::Config, config.path());
        appkit::UserDefaults::resetStandard();
        UserDefault::destroyInstance();
        defaults = UserDefault::getInstance();
        // Stops the test before it writes or removes anything if the legacy path does not lie in
        // the temporary folder.
        ASSERT_EQ(UserDefault::getLegacyXmlFilePath(), cachesFolder() / "UserDefault.xml");
    }
    void TearDown() override
    {
        UserDefault::destroyInstance();
        appkit::UserDefaults::resetStandard();
        // The Caches folder outlives the test, so a legacy file left here would feed its entries
        // to the next one. A test that wrote none is fine, as the result of the removal is
        // ignored.
        std::remove(UserDefault::getLegacyXmlFilePath().c_str());
        appkit::setStandardFolderOverride(appkit::StandardFolder::Config, "");
        appkit::setStandardFolderOverride(appkit::StandardFolder::Caches, "");
    }
    void writeLegacy(const std::string& body)
    {
        cachesFolder().write("UserDefault.xml", "<?xml version=\"1.0\"?><r>" + body + "</r>");
    }
    std::string legacyText() const { return kite::test::TempFolder::read(UserDefault::getLegacyXmlFilePath()); }

    kite::test::TempFolder config;
    // Borrowed from the singleton. A test that destroys the instance must fetch this pointer again
    // before using it.
    UserDefault* defaults = nullptr;
};

// The length comes from strlen, so the bytes end before the first NUL: "a\0b" gives a single byte,
// which is why the typed-values test reads back "a".
Data bytes(const char* text)
{
    Data data;
    data.copy(reinterpret_cast<const unsigned char*>(text), static_cast<int64_t>(std::strlen(text)));
    return data;
}

std::string text(const Data& data)
{
    return std::string(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()));
}

} // namespace

TEST_F(UserDefaultTest, TypedValuesAndDefaults)
{
    EXPECT_EQ(defaults->getIntegerForKey("n", 9), 9);
    EXPECT_EQ(defaults->getStringForKey("s", "dflt"), "dflt");
    EXPECT_TRUE(defaults->getDataForKey("d", bytes("x")).getSize() == 1);

    defaults->setIntegerForKey("n", 7);
    defaults->setBoolForKey("b", true);
    defaults->setFloatForKey("f", 0.25f);
    defaults->setDoubleForKey("x", 1.0 / 3.0);
    defaults->setStringForKey("s", "Scout");
    defaults->setDataForKey("d", bytes("a\0b"));
    defaults->setDataForKey("empty", Data());

    EXPECT_EQ(defaults->getIntegerForKey("n"), 7);
    EXPECT_TRUE(defaults->getBoolForKey("b"));
    EXPECT_EQ(defaults->getFloatForKey("f"), 0.25f);
    // Exact equality on a value with no finite binary form: passing through a float or a shortened
    // decimal would change it.
    EXPECT_EQ(defaults->getDoubleForKey("x"), 1.0 / 3.0);
    EXPECT_EQ(defaults->getStringForKey("s"), "Scout");
    EXPECT_EQ(text(defaults->getDataForKey("d")), "a");
    // Data stored with no bytes counts as absent, so the fallback is returned.
    EXPECT_EQ(text(defaults->getDataForKey("empty", bytes("fallback"))), "fallback");
    // Numbers answer every numeric getter.
    EXPECT_EQ(defaults->getDoubleForKey("n"), 7.0);
    EXPECT_EQ(defaults->getIntegerForKey("b"), 1);
    // Conversion stops at numbers: a stored integer is not turned into text, and the string getter
    // gives its default.
    EXPECT_EQ(defaults->getStringForKey("n", "none"), "none");
}

TEST_F(UserDefaultTest, FlushPersistsAcrossInstancesAndDeleteFlushesAtOnce)
{
    defaults->setIntegerForKey("config0.app_version", 11);
    defaults->setStringForKey("UUID", "abc");
    defaults->flush();
    UserDefault::destroyInstance();
    appkit::UserDefaults::resetStandard(); // as a new process would
    defaults = UserDefault::getInstance();
    EXPECT_EQ(defaults->getIntegerForKey("config0.app_version"), 11);

    defaults->deleteValueForKey("UUID");
    // A separate object reads the plist itself, so the missing key shows that the deletion reached
    // the disk without a call to flush.
    appkit::UserDefaults fromDisk(config / "morvane-scout/defaults.plist");
    EXPECT_FALSE(fromDisk.objectForKey("UUID"));
    EXPECT_TRUE(fromDisk.objectForKey("config0.app_version"));
}

TEST_F(UserDefaultTest, LegacyIntegerMigratesAndEmptiedFileGoes)
{
    writeLegacy("<volume>5</volume>");
    EXPECT_TRUE(UserDefault::hasLegacyXmlFile());
    // The default of 1 differs from the 5 in the file, so the result shows which one answered. The
    // lookup also moves the entry into the store and out of the XML.
    EXPECT_EQ(defaults->getIntegerForKey("volume", 1), 5);
    EXPECT_EQ(appkit::UserDefaults::standard().objectForKey("volume")->integerValue(), 5);
    EXPECT_EQ(legacyText().find("volume"), std::string::npos);
    EXPECT_TRUE(UserDefault::hasLegacyXmlFile());

    // Taking out the last entry leaves the file in place with an empty root. The next lookup, even
    // for a key it never held, removes it, and the 5 then comes from the store.
    defaults->getBoolForKey("unrelated");
    EXPECT_FALSE(UserDefault::hasLegacyXmlFile());
    EXPECT_EQ(defaults->getIntegerForKey("volume", 1), 5);
}

TEST_F(UserDefaultTest, LegacyValuesOfEachKind)
{
    writeLegacy("<t>true</t><cap>True</cap><f>2.5</f><s>  spaced </s><d>YWJj</d><bad>Q=</bad><blank></blank>"
                "<keep>kept</keep>");
    defaults->setIntegerForKey("blank", 3);
    EXPECT_TRUE(defaults->getBoolForKey("t"));
    // The entry is present, so it decides the result: "True" reads as false even though the
    // default passed is true.
    EXPECT_FALSE(defaults->getBoolForKey("cap", true)) << "only exactly \"true\" is true";
    EXPECT_EQ(defaults->getFloatForKey("f"), 2.5f);
    EXPECT_EQ(defaults->getStringForKey("s"), "  spaced ");
    EXPECT_EQ(text(defaults->getDataForKey("d")), "abc");

    // Undecodable data stays in the file; the store answers.
    EXPECT_EQ(text(defaults->getDataForKey("bad", bytes("dflt"))), "dflt");
    EXPECT_NE(legacyText().find("<bad>"), std::string::npos);

    EXPECT_EQ(defaults->getIntegerForKey("blank"), 3);

    // A setter drops the stale legacy value before storing its own.
    defaults->setStringForKey("keep", "new");
    EXPECT_EQ(legacyText().find("keep"), std::string::npos);
    EXPECT_EQ(defaults->getStringForKey("keep"), "new");
}

TEST_F(UserDefaultTest, UnreadableLegacyFileLeavesStoreAnswering)
{
    cachesFolder().write("UserDefault.xml", "");
    defaults->setIntegerForKey("k", 4);
    EXPECT_EQ(defaults->getIntegerForKey("k"), 4);
    cachesFolder().write("UserDefault.xml", "no xml here");
    EXPECT_EQ(defaults->getIntegerForKey("k"), 4);
    // A file that cannot be parsed is kept, unlike one whose entries have all been migrated.
    EXPECT_TRUE(UserDefault::hasLegacyXmlFile());
}

// A large legacy file parsed for every key made a short run take minutes:
// it is read once, however many keys are looked up, and what the lookups
// migrate is still taken out of it.
TEST_F(UserDefaultTest, LargeLegacyFileIsReadOnceForAllLookups)
{
    std::string body;
    for (int i = 0; i < 20000; ++i)
        body += "<pad" + std::to_string(i) + ">padding value " + std::to_string(i) + "</pad" + std::to_string(i) + ">";
    writeLegacy(body + "<volume>5</volume><name>Scout</name><blob>YWJj</blob>");
    // Watching starts after the file is written, so the test's own write stays out of the count.
    kite::test::FileEvents events(cachesFolder().path(), "UserDefault.xml");
    ASSERT_TRUE(events.watching());

    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(defaults->getIntegerForKey(("absent" + std::to_string(i)).c_str(), -1), -1);
    EXPECT_EQ(defaults->getIntegerForKey("volume"), 5);
    EXPECT_EQ(defaults->getStringForKey("name"), "Scout");
    EXPECT_EQ(text(defaults->getDataForKey("blob")), "abc");
    defaults->setIntegerForKey("absent0", 1);
    // Must be checked before legacyText() below, which opens the file itself. The one open covers
    // a hundred misses, three migrations and a setter.
    EXPECT_EQ(events.opens(), 1);

    const std::string left = legacyText();
    EXPECT_EQ(left.find("<volume>"), std::string::npos);
    EXPECT_EQ(left.find("<name>"), std::string::npos);
    EXPECT_NE(left.find("<pad19999>padding value 19999</pad19999>"), std::string::npos);
    appkit::UserDefaults fromDisk(config / "morvane-scout/defaults.plist");
    EXPECT_EQ(fromDisk.objectForKey("volume")->integerValue(), 5);
}

// Read once must not mean read stale: a legacy file replaced on disk is
// read again.
TEST_F(UserDefaultTest, LegacyFileChangedOnDiskIsReadAgain)
{
    writeLegacy("<a>1</a><b>2</b>");
    EXPECT_EQ(defaults->getIntegerForKey("a"), 1);
    writeLegacy("<b>9</b><c>3</c><d>4</d>");
    // The contents read first would give 2, so 9 proves the second read. Entry d must then survive
    // the rewrite that takes out b and c.
    EXPECT_EQ(defaults->getIntegerForKey("b"), 9);
    EXPECT_EQ(defaults->getIntegerForKey("c"), 3);
    EXPECT_NE(legacyText().find("<d>4</d>"), std::string::npos);
}

// Every flush while a holder lives becomes one write of the store when the
// last holder goes, and the legacy file loses its migrated entries only
// after the store holds them.
TEST_F(UserDefaultTest, DeferredFlushesBecomeOneWriteWhenTheLastHolderGoes)
{
    writeLegacy("<old>8</old><other>x</other>");
    const std::string storePath = config / "morvane-scout/defaults.plist";
    defaults->setIntegerForKey("first", 0);
    // This flush puts the store on disk before the watcher starts, so that it is not counted among
    // the replacements below.
    defaults->flush();
    kite::test::FileEvents events(config / "morvane-scout", "defaults.plist");
    ASSERT_TRUE(events.watching());
    {
        const UserDefault::DeferredFlush outer;
        {
            const UserDefault::DeferredFlush inner;
            for (int i = 0; i < 8; ++i) {
                defaults->setIntegerForKey(("k" + std::to_string(i)).c_str(), i);
                defaults->flush();
            }
        }
        // The inner holder has gone by now but the outer one still lives, so nothing may be
        // written yet. The migrated value is already available from memory while its entry is
        // still in the XML.
        EXPECT_EQ(defaults->getIntegerForKey("old"), 8);
        EXPECT_NE(legacyText().find("<old>"), std::string::npos) << "written before the store";
        EXPECT_EQ(events.replacements(), 0);
        EXPECT_FALSE(appkit::UserDefaults(storePath).objectForKey("k7"));
    }
    // Eight flushes and one migration end up in a single replacement of the file.
    EXPECT_EQ(events.replacements(), 1);
    appkit::UserDefaults fromDisk(storePath);
    EXPECT_EQ(fromDisk.objectForKey("k7")->integerValue(), 7);
    EXPECT_EQ(fromDisk.objectForKey("old")->integerValue(), 8);
    EXPECT_EQ(legacyText().find("<old>"), std::string::npos);
    EXPECT_NE(legacyText().find("<other>"), std::string::npos);

    // Without a holder each flush writes at once.
    defaults->setIntegerForKey("after", 1);
    defaults->flush();
    EXPECT_EQ(events.replacements(), 2);
}
