/*
 * Checks that property list values survive being written and read back, and that malformed input
 * yields no value at all. One sample tree serves two readers: this library's own parser and
 * Python's plistlib, so a mistake shared by the serializer and the parser can still be noticed.
 * The remaining tests feed hand-written XML to the parser or read single values as other types.
 */
#include "appkit/PropertyList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "../../support/RunCommand.h"
#include "../../support/TempFolder.h"

using appkit::PlistValue;

namespace {

// Builds the tree from values that are easily damaged on the way. XML parsers turn a raw CR LF
// into LF, so the carriage return must be written as a character reference to come back. The
// integer 9007199254740993 is 2^53 + 1, which a double would round to 9007199254740992. The Python
// script further down asserts these same values, so change both together.
PlistValue sample()
{
    PlistValue::Dictionary inner{{"deep", PlistValue(int64_t{-3})}};
    return PlistValue(PlistValue::Dictionary{
        {"text", PlistValue("a & b < c > d\r\nline\ttab")},
        {"empty", PlistValue("")},
        {"yes", PlistValue(true)},
        {"no", PlistValue(false)},
        {"big", PlistValue(int64_t{9007199254740993})},
        {"real", PlistValue(0.1)},
        {"inf", PlistValue(-INFINITY)},
        {"bytes", PlistValue(PlistValue::Bytes{0, 1, 2, 250, 255})},
        {"list", PlistValue(PlistValue::Array{PlistValue("x"), PlistValue(PlistValue::Array{}),
                                              PlistValue(PlistValue::Dictionary{})})},
        {"inner", PlistValue(std::move(inner))},
        {"when", PlistValue(PlistValue::Date{"2026-12-15T04:00:00Z"})},
    });
}

// Text that is refused comes back as an empty optional, which the tests check before they
// dereference it.
std::optional<PlistValue> parse(const std::string& text) { return appkit::parsePropertyList(text.data(), text.size()); }

std::string wrap(const std::string& body)
{
    return "<?xml version=\"1.0\"?><plist version=\"1.0\">" + body + "</plist>";
}

} // namespace

TEST(PropertyList, SerializedTreeParsesBackEqual)
{
    const PlistValue original = sample();
    const auto parsed = parse(appkit::serializePropertyList(original));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, original);
}

TEST(PropertyList, RejectsWhatIsNotAPropertyList)
{
    // Apart from the first two, the cases are well-formed XML that breaks a rule of the format,
    // such as digits followed by a letter, padding in the middle of base64, a missing plist root
    // or two values at the top.
    const char* cases[] = {
        "",
        "not xml",
        "<plist><dict><key>a</key></dict></plist>",              // key without value
        "<plist><dict><string>a</string><true/></dict></plist>", // value where a key belongs
        "<plist><integer>12x</integer></plist>",
        "<plist><real>one</real></plist>",
        "<plist><data>QQ=A</data></plist>",
        "<plist><blob/></plist>",
        "<dict/>",
        "<plist><true/><false/></plist>",
    };
    for (const char* text : cases) {
        EXPECT_FALSE(parse(text)) << text;
    }
}

TEST(PropertyList, ReadsFormsOtherWritersUse)
{
    const auto parsed = parse(wrap("<array><integer> +7 </integer><real>+infinity</real><real>nan</real>"
                                   "<string/><data>\n\tAAEC\n\t</data><integer>18446744073709551615</integer>"
                                   "<dict><key>k</key><string>1</string><key>k</key><string>2</string></dict>"
                                   "</array>"));
    ASSERT_TRUE(parsed);
    const auto& items = parsed->array();
    // Must hold before the indexing below, which would otherwise run past the end if an element
    // had been dropped.
    ASSERT_EQ(items.size(), 7u);
    EXPECT_EQ(items[0].integer(), 7);
    EXPECT_TRUE(std::isinf(items[1].real()));
    EXPECT_TRUE(std::isnan(items[2].real()));
    EXPECT_EQ(items[3].string(), "");
    // The line breaks and tabs around the base64 are skipped; AAEC then decodes to the bytes 0, 1,
    // 2.
    EXPECT_EQ(items[4].data(), (PlistValue::Bytes{0, 1, 2}));
    // 2^64 - 1 does not fit a signed 64-bit integer. The parser keeps its bit pattern, which reads
    // as -1, and the cast turns it back into the unsigned value.
    EXPECT_EQ(static_cast<uint64_t>(items[5].integer()), UINT64_MAX);
    // The key k appears twice in the input, and the later value replaces the earlier one.
    EXPECT_EQ(items[6].dictionary().at("k").string(), "2");
}

TEST(PropertyList, DeepNestingIsRefusedNotOverflowed)
{
    // The tags balance, so nothing but the depth can make the parser refuse this. Without a limit,
    // a parser that recurses for each level could run out of stack.
    std::string body;
    for (int i = 0; i < 5000; ++i)
        body += "<array>";
    for (int i = 0; i < 5000; ++i)
        body += "</array>";
    EXPECT_FALSE(parse(wrap(body)));
}

TEST(PropertyList, NumericReadingsAcrossTypes)
{
    struct Case {
        PlistValue value;
        bool asBool;
        int64_t asInteger;
        double asDouble;
    };
    // Reals are cut toward zero, so -2.9 gives -2 and not -3. Strings give the number they start
    // with, after blanks: "  42abc" is 42. A string's truth is not simply that number: "yes" reads
    // as 0 yet is true, while "000" is false. Bytes have no numeric reading and give zero
    // throughout.
    const Case cases[] = {
        {PlistValue(true), true, 1, 1.0},          {PlistValue(int64_t{0}), false, 0, 0.0},
        {PlistValue(int64_t{-5}), true, -5, -5.0}, {PlistValue(2.9), true, 2, 2.9},
        {PlistValue(-2.9), true, -2, -2.9},        {PlistValue("  42abc"), true, 42, 42.0},
        {PlistValue("yes"), true, 0, 0.0},         {PlistValue("-007"), true, -7, -7.0},
        {PlistValue("000"), false, 0, 0.0},        {PlistValue(PlistValue::Bytes{1}), false, 0, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.boolValue(), c.asBool);
        EXPECT_EQ(c.value.integerValue(), c.asInteger);
        EXPECT_DOUBLE_EQ(c.value.doubleValue(), c.asDouble);
    }
}

TEST(PropertyList, InteroperatesWithPythonPlistlib)
{
    if (!std::filesystem::exists(kite::test::python())) {
        GTEST_SKIP() << "no python3";
    }
    kite::test::TempFolder folder;
    const std::string ours = folder.write("ours.plist", appkit::serializePropertyList(sample()));
    // In a raw string the backslashes reach the file as typed, so it is Python that turns \r\n and
    // \x00 into characters. The script writes its own list only after its assertions on ours have
    // passed.
    const std::string script = folder.write("check.py", R"(
import plistlib, sys, math, datetime
with open(sys.argv[1], 'rb') as f:
    d = plistlib.load(f)
assert d['text'] == 'a & b < c > d\r\nline\ttab', repr(d['text'])
assert d['empty'] == '' and d['yes'] is True and d['no'] is False
assert d['big'] == 9007199254740993 and d['real'] == 0.1 and d['inf'] == -math.inf
assert d['bytes'] == bytes([0, 1, 2, 250, 255])
assert d['list'] == ['x', [], {}] and d['inner'] == {'deep': -3}
assert d['when'] == datetime.datetime(2026, 12, 15, 4, 0, 0)
out = {'name': 'Scout <1>', 'n': -12, 'x': 2.5, 'on': True, 'raw': b'\x00\xff', 'nest': {'l': [1, 'two']}}
with open(sys.argv[2], 'wb') as f:
    plistlib.dump(out, f)
print('ok')
)");
    bool ok = false;
    const std::string theirs = folder / "theirs.plist";
    // Standard error is merged into the output so that a Python traceback appears in the failure
    // message.
    const std::string output = kite::test::runCommand(
        std::string(kite::test::python()) + " " + script + " " + ours + " " + theirs + " 2>&1", &ok);
    ASSERT_TRUE(ok) << output;

    // The other direction: a list written by plistlib must parse here with the types kept apart,
    // so that True comes back as a boolean and 2.5 as a real.
    const auto parsed = parse(kite::test::TempFolder::read(theirs));
    ASSERT_TRUE(parsed);
    const auto& d = parsed->dictionary();
    EXPECT_EQ(d.at("name").string(), "Scout <1>");
    EXPECT_EQ(d.at("n").integer(), -12);
    EXPECT_EQ(d.at("x").real(), 2.5);
    EXPECT_TRUE(d.at("on").boolean());
    EXPECT_EQ(d.at("raw").data(), (PlistValue::Bytes{0, 255}));
    EXPECT_EQ(d.at("nest").dictionary().at("l").array()[1].string(), "two");
}
