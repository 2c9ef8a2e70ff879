/*
 * Checks that value trees written as property lists come back from the reader with the same
 * content, and what both sides do with input they cannot represent. The tests write below the
 * fixture's temporary root, mostly through the FileUtils instance and otherwise as literal text,
 * then read the file back through that instance. Reads by bare name work because SetUp names that
 * folder as the resource root before it makes the singleton. A wrong root kind, a missing file and
 * unparsable bytes give an empty container, whereas a value that cannot be stored makes the write
 * return false.
 */
#include "platform/FileUtils.h"

#include <filesystem>

#include "../../support/RunCommand.h"
#include "FileUtilsTestSupport.h"

using kite::Value;
using kite::ValueMap;
using kite::ValueVector;

TEST_F(FileUtilsTest, MapWrittenReadsBackEqual)
{
    const ValueMap map{
        {"name", Value("Scout")},
        {"count", Value(42)},
        {"on", Value(true)},
        {"ratio", Value(0.5)},
        {"byte", Value(static_cast<unsigned char>(200))},
        {"nested", Value(ValueMap{{"deep", Value(-1)}})},
        {"list", Value(ValueVector{Value("a"), Value(2.25f)})},
    };
    const std::string path = root / "map.plist";
    ASSERT_TRUE(files->writeValueMapToFile(map, path));
    const ValueMap back = files->getValueMapFromFile(path);
    EXPECT_EQ(back.at("name").toString(), "Scout");
    EXPECT_EQ(back.at("count"), Value(42));
    EXPECT_EQ(back.at("on"), Value(true));
    EXPECT_EQ(back.at("ratio"), Value(0.5));
    // Compared with an int Value: what has to survive is the number 200, not the unsigned char
    // type it was written with.
    EXPECT_EQ(back.at("byte"), Value(200));
    EXPECT_EQ(back.at("nested").getMap().at("deep"), Value(-1));
    // 2.25 and 0.5 are exact in binary, so plain equality holds after the trip through text and no
    // tolerance is needed.
    EXPECT_EQ(back.at("list").getVector()[1].toFloat(), 2.25f);
    EXPECT_EQ(back.size(), map.size());
}

TEST_F(FileUtilsTest, NoneEntriesAreLeftOutOfTheFileNotTheCallersMap)
{
    const ValueMap map{
        {"keep", Value(1)}, {"gone", Value()}, {"inner", Value(ValueVector{Value(), Value(2), Value()})}};
    const std::string path = root / "m.plist";
    ASSERT_TRUE(files->writeToFile(map, path));
    // The skipping happens on the way out, so the caller's map still has all three entries, the
    // null one included.
    EXPECT_EQ(map.size(), 3u);
    EXPECT_TRUE(map.at("gone").isNull());
    const ValueMap back = files->getValueMapFromFile(path);
    EXPECT_EQ(back.count("gone"), 0u);
    // Nulls inside a nested vector are dropped too, which shifts what follows: the 2 moves from
    // index 1 to index 0.
    EXPECT_EQ(back.at("inner").getVector(), (ValueVector{Value(2)}));

    // A null directly in the root vector is refused instead of skipped, and the failed write must
    // leave no file behind.
    EXPECT_FALSE(files->writeValueVectorToFile(ValueVector{Value(1), Value()}, root / "v.plist"));
    EXPECT_FALSE(std::filesystem::exists(root / "v.plist"));
    // Property list dictionaries have string keys, so a map with integer keys is refused even when
    // it is nested.
    EXPECT_FALSE(
        files->writeValueMapToFile(ValueMap{{"k", Value(kite::ValueIntKeyMap{{1, Value(1)}})}}, root / "ik.plist"));
}

TEST_F(FileUtilsTest, VectorsAndRootKinds)
{
    ASSERT_TRUE(files->writeValueVectorToFile(ValueVector{Value("x"), Value(ValueMap{})}, root / "v.plist"));
    const ValueVector back = files->getValueVectorFromFile("v.plist");
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].toString(), "x");
    EXPECT_TRUE(files->getValueMapFromFile("v.plist").empty()) << "root is an array";

    ASSERT_TRUE(files->writeValueMapToFile(ValueMap{{"a", Value(1)}}, root / "m.plist"));
    EXPECT_TRUE(files->getValueVectorFromFile("m.plist").empty()) << "root is a dictionary";
    EXPECT_TRUE(files->getValueVectorFromFile("missing.plist").empty());
    EXPECT_TRUE(files->getValueMapFromData("junk", 4).empty());

    root.write("dated.plist", "<plist><dict><key>d</key><date>2026-01-01T00:00:00Z</date>"
                              "<key>b</key><data>AAE=</data></dict></plist>");
    const ValueMap dated = files->getValueMapFromFile("dated.plist");
    // The keys stay in the map, since at() would throw for a missing one; what the reader cannot
    // hold becomes a null value.
    EXPECT_TRUE(dated.at("d").isNull());
    EXPECT_TRUE(dated.at("b").isNull());
}

TEST_F(FileUtilsTest, PropertyListsExchangeWithPlistlib)
{
    if (!std::filesystem::exists(kite::test::python())) {
        GTEST_SKIP() << "no python3";
    }
    const std::string ours = root / "ours.plist";
    // The values are picked for their edges: & and < need escaping in XML, é needs the right
    // encoding, and 4000000000 lies above the int maximum of 2147483647, so it would turn negative
    // if written as a signed int.
    ASSERT_TRUE(files->writeValueMapToFile(ValueMap{{"s", Value("é & <x>")},
                                                    {"i", Value(-7)},
                                                    {"u", Value(4000000000u)},
                                                    {"d", Value(1.5)},
                                                    {"b", Value(false)},
                                                    {"v", Value(ValueVector{Value(1), Value("2")})}},
                                           ours));
    const std::string theirs = root / "theirs.plist";
    const std::string script = root.write("x.py", R"(
import plistlib, sys
d = plistlib.load(open(sys.argv[1], 'rb'))
assert d == {'s': 'é & <x>', 'i': -7, 'u': 4000000000, 'd': 1.5, 'b': False, 'v': [1, '2']}, d
plistlib.dump({'name': 'Scout', 'n': 3, 'x': 0.25, 'ok': True, 'list': ['a', {'k': 1}]}, open(sys.argv[2], 'wb'))
)");
    bool ok = false;
    // A failed assert makes Python exit with an error, and 2>&1 puts its traceback into the output
    // that the next check prints.
    const std::string output = kite::test::runCommand(
        std::string(kite::test::python()) + " " + script + " " + ours + " " + theirs + " 2>&1", &ok);
    ASSERT_TRUE(ok) << output;
    const ValueMap back = files->getValueMapFromFile(theirs);
    EXPECT_EQ(back.at("name").toString(), "Scout");
    EXPECT_EQ(back.at("n"), Value(3));
    EXPECT_EQ(back.at("x"), Value(0.25));
    EXPECT_EQ(back.at("ok"), Value(true));
    EXPECT_EQ(back.at("list").getVector()[1].getMap().at("k"), Value(1));
}
