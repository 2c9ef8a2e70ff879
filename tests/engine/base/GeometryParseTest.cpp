/*
 * Checks the parsing of points, sizes and rectangles from braced text such as "{1,2}" and
 * "{{1,2},{3,4}}". Spaces around numbers are accepted, and malformed text gives a zero value
 * instead of an error.
 */
#include <gtest/gtest.h>

#include "base/GeometryParse.h"

using namespace kite;

TEST(GeometryParseTest, Vec2AndSize)
{
    struct Case {
        const char* text;
        Vec2 expected;
    };
    const Case cases[] = {
        {"{1,2}", {1, 2}},
        {"{ -0.5 , 7 }", {-0.5f, 7}},
        {"{ 1.5 , 2 }", {1.5f, 2}},
        {"{a,b}", {0, 0}},
        {"{1.123456789,2}", {1.1234567f, 2}},
        {"{1,2,3}", {0, 0}},
        {"{1,}", {0, 0}},
        {"{,2}", {0, 0}},
        {"{}", {0, 0}},
        {"1,2", {0, 0}},
        {"", {0, 0}},
        {"}1,2{", {0, 0}},
        {"{{1,2}", {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseVec2(c.text), c.expected);
        // A size goes by the same rules as a point, so the table serves both.
        EXPECT_EQ(parseSize(c.text), Size(c.expected));
    }
}

TEST(GeometryParseTest, SplitClearsPartsOnFailure)
{
    std::vector<std::string> parts{"stale"};
    EXPECT_TRUE(splitBracedPair("x{ 3,4 }y", parts));
    // Text outside the braces is dropped, but the spaces inside stay with the parts.
    EXPECT_EQ(parts, (std::vector<std::string>{" 3", "4 "}));
    EXPECT_FALSE(splitBracedPair("{1,2,3}", parts));
    // A failed split must not leave the previous parts behind.
    EXPECT_TRUE(parts.empty());
}

TEST(GeometryParseTest, Rect)
{
    struct Case {
        const char* text;
        Rect expected;
    };
    // Text after the complete rectangle is ignored, but a missing outer brace or inner comma makes
    // the whole rectangle zero.
    const Case cases[] = {
        {"{{1,2},{3,4}}", {1, 2, 3, 4}},
        {"{{1,2},{3,4}} trailing}", {1, 2, 3, 4}},
        {"{ {-1.5, 2} , {3 ,4.25} }", {-1.5f, 2, 3, 4.25f}},
        {"{{1,2},{3,4}", Rect::ZERO},
        {"{{1,2},{3}}", Rect::ZERO},
        {"{{1,2,5},{3,4}}", Rect::ZERO},
        {"{{1,2}{3,4}}", Rect::ZERO},
        {"", Rect::ZERO},
        {"}}}{", Rect::ZERO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseRect(c.text), c.expected);
    }
}
