#include "PowerLevelTexts.h"

#include "records/Decibels.h"
#include "records/Format.h"
#include "records/Utf8.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const float nan = std::numeric_limits<float>::quiet_NaN();

struct SICase {
    unsigned decimals;
    float value;
    const char* expected;
};

TEST(FormatTest, SIPrefixByMagnitude)
{
    const SICase cases[] = {
        {2, 0.0f, "0.00 "},      {1, 1e-7f, "100.0 n"}, {1, 5e-6f, "5.0 \u00B5"}, // the micro sign, not the Greek mu
        {0, 0.01f, "10 m"},      {2, 5.0f, "5.00 "},    {1, 1500.0f, "1.5 k"},
        {1, -1500.0f, "-1.5 k"}, {2, 2.5e6f, "2.50 M"}, {1, 3e9f, "3.0 G"},
    };
    for (const SICase& c : cases)
        EXPECT_EQ(formatWithSIPrefix(c.decimals, c.value), c.expected) << c.value;
}

TEST(FormatTest, SIPrefixAutoPicksThreeSignificantDigits)
{
    struct Case {
        bool truncate;
        float value;
        const char* expected;
    };
    const Case cases[] = {
        {false, 0.0f, "0 "},        {false, 2437000.0f, "2.44 M"}, {false, 0.5f, "500 m"},
        {false, 42.0f, "42.0 "},    {false, 5e-6f, "5.00 \u03BC"}, // the Greek mu, not the micro sign
        {false, 1.5e-9f, "1.50 n"}, {false, 1e-12f, "1.00 p"},     {true, 2.999f, "2.00 "},
        {true, 2999.0f, "2.00 k"},  {true, -2999.0f, "-2.00 k"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatWithSIPrefixAuto(c.truncate, c.value), c.expected) << c.value;
}

// Levels in watts: every one reads with its prefix, never "0 W", and the
// axis's two decimals and the markers' three digits tell the same power.
TEST(FormatTest, LevelsInWattsReadWithTheirPrefixDownToTheNoiseFloor)
{
    for (const kite::test::PowerLevelTexts& level : kite::test::powerLevelTexts) {
        const float watts = dbToLinear(level.dbm) * 0.001f;
        const std::string axis = formatWithSIPrefix(2, watts);
        const std::string marker = formatWithSIPrefixAuto(false, watts);
        EXPECT_EQ(axis, level.twoDecimals) << level.dbm << " dBm";
        EXPECT_EQ(marker, level.threeDigits) << level.dbm << " dBm";
        const double shown = kite::test::shownQuantity(marker);
        EXPECT_NEAR(kite::test::shownQuantity(axis), shown, shown * 0.005) << level.dbm << " dBm";
        EXPECT_NEAR(shown, static_cast<double>(watts), static_cast<double>(watts) * 0.005) << level.dbm << " dBm";
    }
}

TEST(FormatTest, SIPrefixesAtTheirEdges)
{
    struct Case {
        float value;
        const char* twoDecimals;
        const char* threeDigits;
    };
    const Case cases[] = {
        // One float step under a decade reads as the decade, not "1000".
        {9.9999994e-7f, "1.00 \u00B5", "1.00 \u03BC"},
        {9.99999e-10f, "1.00 n", "1.00 n"},
        {1e-9f, "1.00 n", "1.00 n"},
        {9.9999e-12f, "10.00 p", "10.0 p"},
        {999.999f, "1.00 k", "1.00 k"},
        // The differences of two cursors, and what lies past any analyzer.
        {-3e-13f, "-300.00 f", "-300 f"},
        {1e-21f, "1.00 z", "1.00 z"},
        {1e-24f, "1.00 y", "1.00 y"},
        {1e-27f, "0.00100 y", "0.00100 y"},             // -240 dBm: the smallest prefix, three digits
        {1e-33f, "0.00000000100 y", "0.00000000100 y"}, // -300 dBm, the lowest calibrated level
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatWithSIPrefix(2, c.value), c.twoDecimals) << c.value;
        EXPECT_EQ(formatWithSIPrefixAuto(false, c.value), c.threeDigits) << c.value;
    }
    EXPECT_EQ(formatWithSIPrefix(0, 0.0f), "0 ");
    EXPECT_EQ(formatWithSIPrefixAuto(false, 0.0f), "0 ");
    EXPECT_EQ(formatWithSIPrefixAuto(false, nan), "nan ");
}

TEST(FormatTest, FixedDecimals)
{
    EXPECT_EQ(formatFixed(2, 3.14159f), "3.14");
    EXPECT_EQ(formatFixed(0, -2.5f), "-2");
    EXPECT_EQ(formatFixed(1, nan), "nan");
}

TEST(FormatTest, Durations)
{
    const std::pair<int64_t, const char*> cases[] = {
        {-1, "--:--"},     {0, "0s"},     {45, "45s"},      {60, "1m"},       {61, "1m 1s"},       {120, "2m"},
        {3599, "59m 59s"}, {3600, "1hr"}, {3605, "1hr 5s"}, {3660, "1hr 1m"}, {3725, "1hr 2m 5s"}, {90000, "25hr"},
    };
    for (const auto& [seconds, expected] : cases)
        EXPECT_EQ(formatDuration(seconds), expected) << seconds;
}

TEST(FormatTest, FormatStringGrowsPastItsFirstGuess)
{
    EXPECT_EQ(formatString("%d-%s", 7, "x"), "7-x");
    const std::string longText(5000, 'q');
    EXPECT_EQ(formatString("<%s>", longText.c_str()), "<" + longText + ">");
    EXPECT_EQ(formatString("%s", ""), "");
}

TEST(FormatTest, DecibelConversions)
{
    EXPECT_FLOAT_EQ(linearToDb(1.0f), 0.0f);
    EXPECT_NEAR(linearToDb(10.0f), 10.0f, 1e-5f);
    EXPECT_NEAR(dbToLinear(-30.0f), 0.001f, 1e-8f);
    EXPECT_TRUE(std::isnan(dbToLinear(nan)));
    EXPECT_TRUE(std::isnan(linearToDb(nan)));
    EXPECT_TRUE(std::isnan(linearToDb(-1.0f)));
    EXPECT_EQ(linearToDb(0.0f), -std::numeric_limits<float>::infinity());
}

TEST(FormatTest, Utf8LengthAndSubstring)
{
    const std::string text = "a\u00E9\u65E5"; // 1, 2 and 3 bytes
    EXPECT_EQ(utf8Length(text), 3u);
    EXPECT_EQ(utf8Substring(text, 1, 1), "\u00E9");
    EXPECT_EQ(utf8Substring(text, 0, 3), text);
    EXPECT_EQ(utf8Substring(text, 2, 10), "\u65E5");
    EXPECT_EQ(utf8Substring(text, 3, 1), "");
    EXPECT_EQ(utf8Substring(text, 0, 0), "");
    EXPECT_EQ(utf8Substring("", 0, 1), "");

    // Counting and cutting stop at the first NUL.
    const std::string withNul("ab\0cd", 5);
    EXPECT_EQ(utf8Length(withNul), 2u);
    EXPECT_EQ(utf8Substring(withNul, 1, 5), "b");

    // A character cut short by the end of the text comes back as far as it goes.
    const std::string truncated = std::string("x") + "\xE6\x97";
    EXPECT_EQ(utf8Length(truncated), 2u);
    EXPECT_EQ(utf8Substring(truncated, 1, 1), "\xE6\x97");

    // Bytes 0xF8-0xFF and stray continuation bytes start no character.
    EXPECT_EQ(utf8Length("\xFF\x80z"), 1u);
}

} // namespace
