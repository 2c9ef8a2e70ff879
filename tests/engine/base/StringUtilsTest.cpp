/*
 * Checks printf-style formatting, conversion between UTF-8, UTF-16 and UTF-32, code point classes,
 * trimming, and a string that is edited by whole characters. The conversions on strings are all or
 * nothing: they either replace the output or return false and leave it as it was. The low-level
 * functions instead move source and target cursors, so their tests look at where the cursors stop.
 * Well-formed text is compared with what a Python interpreter prints, which must be available when
 * the test runs.
 */
#include "base/StringUtils.h"

#include <gtest/gtest.h>

#include <sstream>

#include "../../support/RunCommand.h"
#include "base/ConvertUTF.h"

using namespace kite::StringUtils;

namespace {

// Takes unsigned values so that bytes above 0x7F can be listed without a narrowing error, and
// copies by range so that a zero byte would not end the string.
std::string bytes(std::initializer_list<unsigned char> list) { return std::string(list.begin(), list.end()); }

} // namespace

TEST(StringUtilsFormat, ShortExactAndLongResults)
{
    EXPECT_EQ(format("%d", 5), "5");

    // The width pads the 7 with 511 spaces, so a result cut short by one character would lose the
    // digit that is checked.
    std::string exact = format("%512d", 7);
    EXPECT_EQ(exact.size(), 512u);
    EXPECT_EQ(exact.back(), '7');

    std::string text(600, 'x');
    std::string long600 = format("%s", text.c_str());
    EXPECT_EQ(long600, text);

    EXPECT_EQ(format("%s-%d", "ab", 12), "ab-12");
}

TEST(StringUtilsFormat, ResultsBeyondTheLimitFailCleanly)
{
    // The star takes the width from the argument list, which asks for a result one character above
    // the limit and gets an empty string. The limit itself is still allowed, as the next line
    // shows.
    EXPECT_EQ(format("%*d", static_cast<int>(kFormatLimit) + 1, 1), "");
    EXPECT_EQ(format("%*d", static_cast<int>(kFormatLimit), 1).size(), kFormatLimit);
    // A wide string that cannot be converted in the C locale makes vsnprintf
    // fail whatever the buffer: the growth must stop.
    EXPECT_EQ(format("%ls", L"\u00e9\u00e9"), "");
}

TEST(StringUtilsUTF, IllFormedInputFailsAndKeepsTheOutput)
{
    struct Case {
        const char* what;
        std::string utf8;
    };
    const Case cases[] = {
        {"truncated pair C3 28", bytes({0xC3, 0x28})},
        {"encoded surrogate", bytes({0xED, 0xA0, 0x80})},
        {"overlong", bytes({0xE0, 0x80, 0x80})},
        {"above U+10FFFF", bytes({0xF4, 0x90, 0x80, 0x80})},
        {"lone continuation", bytes({0x41, 0x80})},
        {"five-byte form", bytes({0xF8, 0x88, 0x80, 0x80, 0x80})},
        {"ends inside a character", bytes({0x41, 0xE2, 0x82})},
        {"overlong two bytes", bytes({0xC0, 0xAF})},
    };
    for (const Case& c : cases) {
        // Both outputs start with known text, so a conversion that wrote the good part before
        // meeting the bad byte would be noticed.
        std::u16string out16 = u"kept";
        std::u32string out32 = U"kept";
        EXPECT_FALSE(UTF8ToUTF16(c.utf8, out16)) << c.what;
        EXPECT_FALSE(UTF8ToUTF32(c.utf8, out32)) << c.what;
        EXPECT_EQ(out16, u"kept") << c.what;
        EXPECT_EQ(out32, U"kept") << c.what;
        // Ill-formed text counts as 0, the same as empty text, so a caller cannot tell the two
        // apart by the count.
        EXPECT_EQ(countUTF8Characters(c.utf8), 0) << c.what;
    }

    std::string out8 = "kept";
    // The three UTF-16 cases are a high surrogate followed by an ordinary letter, a high surrogate
    // at the very end, and a low surrogate with nothing before it.
    EXPECT_FALSE(UTF16ToUTF8(std::u16string{char16_t(0xD800), char16_t(0x0041)}, out8));
    EXPECT_FALSE(UTF16ToUTF8(std::u16string{char16_t(0x0041), char16_t(0xD83D)}, out8));
    EXPECT_FALSE(UTF16ToUTF8(std::u16string{char16_t(0xDC00)}, out8));
    // UTF-32 fails for values above 0x10FFFF and for the surrogate range, whose last value 0xDFFF
    // is tried next.
    EXPECT_FALSE(UTF32ToUTF8(std::u32string{char32_t(0x110000)}, out8));
    EXPECT_FALSE(UTF32ToUTF8(std::u32string{char32_t(0xDFFF)}, out8));
    EXPECT_EQ(out8, "kept");
    std::u16string out16 = u"kept";
    EXPECT_FALSE(UTF32ToUTF16(std::u32string{char32_t(0xD800)}, out16));
    EXPECT_FALSE(UTF32ToUTF16(std::u32string{char32_t(0x110000)}, out16));
    EXPECT_EQ(out16, u"kept");
    std::u32string out32 = U"kept";
    EXPECT_FALSE(UTF16ToUTF32(std::u16string{char16_t(0xDBFF)}, out32));
    EXPECT_EQ(out32, U"kept");
}

TEST(StringUtilsUTF, EmptyInputAndSurrogatePairs)
{
    std::u16string out16 = u"old";
    // Empty input succeeds and clears the old text, unlike ill-formed input, which leaves it.
    EXPECT_TRUE(UTF8ToUTF16("", out16));
    EXPECT_TRUE(out16.empty());

    // These bytes are U+1F600. Less 0x10000 that is 0xF600; its upper ten bits 0x3D give 0xD800 +
    // 0x3D = 0xD83D and its lower ten bits 0x200 give 0xDC00 + 0x200 = 0xDE00.
    EXPECT_TRUE(UTF8ToUTF16(bytes({0xF0, 0x9F, 0x98, 0x80}), out16));
    EXPECT_EQ(out16, (std::u16string{char16_t(0xD83D), char16_t(0xDE00)}));
}

// Well-formed text must agree with Python's codecs in all six directions.
TEST(StringUtilsUTF, AgreesWithPythonCodecs)
{
    const char* script = R"PY(
cases = ["", "A", "hello", "\u00e9t\u00e9", "\u65e5\u672c\u8a9e", "\u20ac100",
         "\U0001F600 smile", "\uffff", "\U00010000", "\U0010FFFF", "\u007f\u0080\u07ff\u0800",
         "mix \u00e9 \u65e5 \U0001F600 end", "\ud7ff\ue000"]
for s in cases:
    print(" ".join("%x" % ord(c) for c in s) + "|" + s.encode("utf-8").hex() + "|" + s.encode("utf-16-le").hex())
)PY";
    bool ok = false;
    std::string out = kite::test::runCommand(std::string(kite::test::python()) + " -c '" + script + "'", &ok);
    ASSERT_TRUE(ok) << out;

    // Turns two digits at a time into one byte, so 4100 becomes 0x41 and 0x00.
    auto fromHex = [](const std::string& hex) {
        std::string raw;
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            raw += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        return raw;
    };
    std::istringstream lines(out);
    std::string line;
    int seen = 0;
    while (std::getline(lines, line)) {
        // The empty case prints just "||", which gives bars at 0 and 1 and three empty fields.
        size_t bar1 = line.find('|'), bar2 = line.rfind('|');
        std::u32string utf32;
        std::istringstream cps(line.substr(0, bar1));
        std::string cp;
        while (cps >> cp)
            utf32 += static_cast<char32_t>(std::stoul(cp, nullptr, 16));
        std::string utf8 = fromHex(line.substr(bar1 + 1, bar2 - bar1 - 1));
        std::string le16 = fromHex(line.substr(bar2 + 1));
        std::u16string utf16;
        // The low byte comes first, so 41 00 gives 0x0041. Going through unsigned char stops bytes
        // from 0x80 up being sign-extended and spoiling the other half.
        for (size_t i = 0; i + 1 < le16.size(); i += 2)
            utf16 += static_cast<char16_t>(static_cast<unsigned char>(le16[i]) | static_cast<unsigned char>(le16[i + 1])
                                                                                     << 8);

        std::string o8;
        std::u16string o16;
        std::u32string o32;
        EXPECT_TRUE(UTF8ToUTF16(utf8, o16) && o16 == utf16) << line;
        EXPECT_TRUE(UTF8ToUTF32(utf8, o32) && o32 == utf32) << line;
        EXPECT_TRUE(UTF16ToUTF8(utf16, o8) && o8 == utf8) << line;
        EXPECT_TRUE(UTF16ToUTF32(utf16, o32) && o32 == utf32) << line;
        EXPECT_TRUE(UTF32ToUTF8(utf32, o8) && o8 == utf8) << line;
        EXPECT_TRUE(UTF32ToUTF16(utf32, o16) && o16 == utf16) << line;
        if (!utf8.empty()) {
            // Characters are code points here: U+1F600 counts once although it takes four bytes or
            // two UTF-16 units.
            EXPECT_EQ(countUTF8Characters(utf8), static_cast<int>(utf32.size())) << line;
        }
        ++seen;
    }
    // Guards against a script that prints nothing, which would pass the loop unchecked. The number
    // must follow the list of cases in the script.
    EXPECT_EQ(seen, 13);
}

TEST(StringUtilsUTF, LowLevelCursorsStopBeforeTheCharacter)
{
    using namespace kite;
    // Output full before a surrogate pair: the source stays on the lead byte.
    const std::string in = "A" + bytes({0xF0, 0x9F, 0x98, 0x80});
    const UTF8* src = reinterpret_cast<const UTF8*>(in.data());
    // The A takes one unit and leaves one, but the pair needs two. Neither half is written, and
    // both cursors end just one step on.
    UTF16 buffer[2];
    UTF16* dst = buffer;
    EXPECT_EQ(convertUtf8ToUtf16(&src, src + in.size(), &dst, buffer + 2, UTFConversionFlags::STRICT),
              UTFConversionResult::TARGET_EXHAUSTED);
    EXPECT_EQ(src, reinterpret_cast<const UTF8*>(in.data()) + 1);
    EXPECT_EQ(dst, buffer + 1);

    // Lenient UTF-16 passes a lone surrogate through.
    const UTF16 lone[] = {0xD800, 0x41};
    const UTF16* s16 = lone;
    UTF32 out[2];
    UTF32* d32 = out;
    EXPECT_EQ(convertUtf16ToUtf32(&s16, lone + 2, &d32, out + 2, UTFConversionFlags::LENIENT), UTFConversionResult::OK);
    EXPECT_EQ(out[0], 0xD800u);

    // Strict UTF-32 to UTF-16 skips a value above U+10FFFF and goes on.
    const UTF32 big[] = {0x110000, 0x42};
    const UTF32* s32 = big;
    UTF16 o16[2];
    UTF16* d16 = o16;
    EXPECT_EQ(convertUtf32ToUtf16(&s32, big + 2, &d16, o16 + 2, UTFConversionFlags::STRICT),
              UTFConversionResult::SOURCE_ILLEGAL);
    // Only 0x42 was written, in the first slot. The result still reports the illegal value, so an
    // error here does not mean that the conversion stopped at it.
    EXPECT_EQ(d16 - o16, 1);
    EXPECT_EQ(o16[0], 0x42);

    const std::string mixed = "a" + bytes({0xC3, 0xA9, 0x80});
    const UTF8* cursor = reinterpret_cast<const UTF8*>(mixed.data());
    EXPECT_FALSE(isWellFormedUtf8Range(&cursor, cursor + mixed.size()));
    // The a and the two bytes of the accented letter are accepted, so the cursor rests at offset
    // 3, on the stray continuation byte.
    EXPECT_EQ(cursor, reinterpret_cast<const UTF8*>(mixed.data()) + 3);
}

TEST(StringUtilsClasses, SpacesAndCJK)
{
    // Zero-width characters are not spaces for this function, though 0x2060 does count as
    // non-breaking below.
    EXPECT_FALSE(isUnicodeSpace(0x200B));
    EXPECT_FALSE(isUnicodeSpace(0xFEFF));
    EXPECT_TRUE(isUnicodeSpace(0x205F));
    EXPECT_TRUE(isUnicodeSpace(0x0009));
    EXPECT_TRUE(isUnicodeSpace(0x3000));
    EXPECT_TRUE(isNonBreakingSpace(0x2060));
    EXPECT_FALSE(isNonBreakingSpace(0xFEFF));
    EXPECT_FALSE(isNonBreakingSpace(0x0020));
    EXPECT_TRUE(isCJKCodePoint(0x3042));
    EXPECT_TRUE(isCJKCodePoint(0xAC00));
    // Together with the false result for 0x1F683 this pins the upper edge of a range.
    EXPECT_TRUE(isCJKCodePoint(0x1F682));
    EXPECT_FALSE(isCJKCodePoint(0xFF01));
    EXPECT_FALSE(isCJKCodePoint(0x1F683));
}

TEST(StringUtilsClasses, TrimmingAndLastIndex)
{
    // The ideographic space 0x3000 is trimmed like 0x20, but only at the end: the third vector
    // keeps its leading space.
    std::vector<char16_t> a{0x61, 0x20, 0x3000};
    trimTrailingSpaces(a);
    EXPECT_EQ(a, std::vector<char16_t>{0x61});
    std::vector<char32_t> b{0x20, 0x20};
    trimTrailingSpaces(b);
    EXPECT_TRUE(b.empty());
    std::vector<char16_t> c{0x20, 0x61};
    trimTrailingSpaces(c);
    EXPECT_EQ(c, (std::vector<char16_t>{0x20, 0x61}));

    EXPECT_EQ(lastIndexNotEqual({0x61, 0x20, 0x20}, 0x20), 0);
    // -1 stands both for a vector holding nothing but the given value and for an empty one.
    EXPECT_EQ(lastIndexNotEqual({0x20, 0x20}, 0x20), -1);
    EXPECT_EQ(lastIndexNotEqual({}, 0x20), -1);
    EXPECT_EQ(toChar16Vector(u"ab"), (std::vector<char16_t>{0x61, 0x62}));
}

TEST(StringUtilsCharList, EditsByCharacter)
{
    // Four characters of one, two, three and four bytes, so character i must be i + 1 bytes long.
    const std::string text = "a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80";
    UTF8CharList list(text);
    ASSERT_EQ(list.length(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(list.chars()[i]._char.size(), i + 1);
    EXPECT_EQ(list.toString(), text);
    // Start and count are in characters, not bytes. A start past the end gives an empty string,
    // and leaving out the count takes the rest.
    EXPECT_EQ(list.toString(1, 2), "\xC3\xA9\xE6\x97\xA5");
    EXPECT_EQ(list.toString(9, 2), "");
    EXPECT_EQ(list.toString(3), "\xF0\x9F\x98\x80");

    // With four characters the last index that can be erased is 3, while insert also accepts the
    // length itself and then appends. Index 6 fails below because the list has five characters by
    // then.
    EXPECT_FALSE(list.eraseChar(4));
    EXPECT_TRUE(list.insert(4, "z"));
    EXPECT_EQ(list.toString(4), "z");
    EXPECT_FALSE(list.insert(6, "q"));
    EXPECT_TRUE(list.eraseChar(0));
    EXPECT_EQ(list.length(), 4u);
    EXPECT_TRUE(list.insert(0, UTF8CharList("xy")));
    EXPECT_EQ(list.toString(0, 3), "xy\xC3\xA9");

    UTF8CharList bad(bytes({0x61, 0xC3, 0x28}));
    EXPECT_EQ(bad.length(), 0u);
    // Ill-formed text becomes an empty list, so inserting it succeeds and adds nothing: the length
    // stays 4 + 2 = 6.
    EXPECT_TRUE(list.insert(0, bytes({0xFF})));
    EXPECT_EQ(list.length(), 6u);
    EXPECT_EQ(countUTF8Characters(""), 0);
}

TEST(StringUtilsCharList, InsertsItself)
{
    UTF8CharList list("abcd");
    // The source changes while it is being inserted, so the result must come from its content
    // before the call: a, then abcd, then bcd.
    EXPECT_TRUE(list.insert(1, list));
    EXPECT_EQ(list.toString(), "aabcdbcd");
    EXPECT_TRUE(list.insert(list.length(), list));
    EXPECT_EQ(list.toString(), "aabcdbcdaabcdbcd");
}
