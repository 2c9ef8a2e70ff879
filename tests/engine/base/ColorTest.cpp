/*
 * Checks that the three color types agree on their named constants, convert into one another by
 * fixed rules and compare across types. A float channel becomes a byte by multiplying by 255 and
 * dropping the fraction, so a converted color can differ by one from the byte constant of the same
 * name. Tables drive the constant and comparison tests, expectColor carries the float checks that
 * need a rounding tolerance, and the tests share no state.
 */
#include "base/Types.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kite;

namespace {

// Results of float arithmetic are compared with EXPECT_FLOAT_EQ, which accepts a few units in the
// last place. Checks of exact values, such as the constants, use EXPECT_EQ instead.
void expectColor(const Color4F& c, float r, float g, float b, float a)
{
    EXPECT_FLOAT_EQ(c.r, r);
    EXPECT_FLOAT_EQ(c.g, g);
    EXPECT_FLOAT_EQ(c.b, b);
    EXPECT_FLOAT_EQ(c.a, a);
}

} // namespace

TEST(ColorTest, NamedConstants)
{
    struct Row {
        const char* name;
        const Color3B& c3;
        const Color4B& c4;
        const Color4F& cf;
        int r, g, b;
        float fr, fg, fb;
    };
    const Row table[] = {
        {"WHITE", Color3B::WHITE, Color4B::WHITE, Color4F::WHITE, 255, 255, 255, 1, 1, 1},
        {"YELLOW", Color3B::YELLOW, Color4B::YELLOW, Color4F::YELLOW, 255, 255, 0, 1, 1, 0},
        {"GREEN", Color3B::GREEN, Color4B::GREEN, Color4F::GREEN, 0, 255, 0, 0, 1, 0},
        {"BLUE", Color3B::BLUE, Color4B::BLUE, Color4F::BLUE, 0, 0, 255, 0, 0, 1},
        {"RED", Color3B::RED, Color4B::RED, Color4F::RED, 255, 0, 0, 1, 0, 0},
        {"MAGENTA", Color3B::MAGENTA, Color4B::MAGENTA, Color4F::MAGENTA, 255, 0, 255, 1, 0, 1},
        {"BLACK", Color3B::BLACK, Color4B::BLACK, Color4F::BLACK, 0, 0, 0, 0, 0, 0},
        {"ORANGE", Color3B::ORANGE, Color4B::ORANGE, Color4F::ORANGE, 255, 127, 0, 1, 0.5f, 0},
        {"GRAY", Color3B::GRAY, Color4B::GRAY, Color4F::GRAY, 166, 166, 166, 0.65f, 0.65f, 0.65f},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.c3, Color3B(row.r, row.g, row.b));
        EXPECT_EQ(row.c4, Color4B(row.r, row.g, row.b, 255));
        EXPECT_EQ(row.cf.r, row.fr);
        EXPECT_EQ(row.cf.g, row.fg);
        EXPECT_EQ(row.cf.b, row.fb);
        EXPECT_EQ(row.cf.a, 1.0f);
        // A color without alpha equals one with alpha only when that alpha is 255, and the answer
        // must not depend on the operand order.
        EXPECT_TRUE(row.c3 == row.c4);
        EXPECT_TRUE(row.c4 == row.c3);
    }
    EXPECT_TRUE(EMPTY_STRING.empty());
}

TEST(ColorTest, Conversions)
{
    EXPECT_EQ(Color3B(Color4F(0.5f, 1.0f, 0.0f, 1.0f)), Color3B(127, 255, 0));
    EXPECT_EQ(Color3B(Color4F(1.5f, 0, 0, 1)), Color3B(126, 0, 0)); // 382 keeps its low 8 bits
    // Unlike the three-byte conversion above, this one clamps: 1.5 gives 255 and -0.2 gives 0. The
    // fraction is still dropped, as 0.999 * 255 = 254.745 gives 254.
    EXPECT_EQ(Color4B(Color4F(1.5f, -0.2f, 0.999f, 1)), Color4B(255, 0, 254, 255));
    // 0.65 * 255 = 165.75 is cut to 165, while the byte constant GRAY holds 166.
    EXPECT_EQ(Color3B(Color4F::GRAY), Color3B(165, 165, 165));
    EXPECT_EQ(Color3B(Color4B(1, 2, 3, 4)), Color3B(1, 2, 3));
    EXPECT_EQ(Color4B(Color3B(1, 2, 3), 9), Color4B(1, 2, 3, 9));
    // Bytes are divided by 255, so 51 becomes 0.2; alpha is passed through as given.
    expectColor(Color4F(Color3B(255, 51, 0), 0.5f), 1, 0.2f, 0, 0.5f);
    expectColor(Color4F(Color4B(0, 255, 51, 102)), 0, 1, 0.2f, 0.4f);
}

TEST(ColorTest, MixedComparisons)
{
    struct Case {
        const char* name;
        bool result;
        bool expected;
    };
    // Whether a mixed comparison works in bytes or in floats decides the results. With 4F on the
    // left and 4B on the right it works in floats: orange fails because 127 / 255 is about 0.498,
    // not 0.5. With 4B on the left it works in bytes, so 165 matches 0.65.
    const Case table[] = {
        {"3B white == 4F white", Color3B::WHITE == Color4F::WHITE, true},
        {"4F white == 3B white", Color4F::WHITE == Color3B::WHITE, true},
        {"3B white == 4B alpha 254", Color3B::WHITE == Color4B(255, 255, 255, 254), false},
        {"4B alpha 254 == 3B white", Color4B(255, 255, 255, 254) == Color3B::WHITE, false},
        {"3B == 4F with alpha 0.5", Color3B::WHITE == Color4F(1, 1, 1, 0.5f), false},
        {"3B gray == 4F gray", Color3B::GRAY == Color4F::GRAY, false},
        {"4F gray == 3B gray", Color4F::GRAY == Color3B::GRAY, false},
        {"4F gray == 3B 165", Color4F::GRAY == Color3B(165, 165, 165), true},
        {"4B gray == 4F gray", Color4B::GRAY == Color4F::GRAY, false},
        {"4B 165 == 4F gray", Color4B(165, 165, 165, 255) == Color4F::GRAY, true},
        {"4F orange == 4B orange", Color4F::ORANGE == Color4B::ORANGE, false},
        {"4F from 4B == 4B", Color4F(Color4B::ORANGE) == Color4B::ORANGE, true},
        {"4F != 4F", Color4F(0, 0, 0, 0) != Color4F(0, 0, 0, 1), true},
        {"NaN never equal", Color4F(NAN, 0, 0, 0) == Color4F(NAN, 0, 0, 0), false},
        {"3B !=", Color3B(1, 2, 3) != Color3B(1, 2, 4), true},
    };
    for (const Case& c : table) {
        EXPECT_EQ(c.result, c.expected) << c.name;
    }
}

TEST(ColorTest, FloatArithmeticCoversAlphaWithoutClamping)
{
    const Color4F c(0.2f, 0.4f, 0.6f, 0.8f);
    expectColor(c / 2.0f, 0.1f, 0.2f, 0.3f, 0.4f);
    expectColor(c * 2.0f, 0.4f, 0.8f, 1.2f, 1.6f);
    expectColor(c + c, 0.4f, 0.8f, 1.2f, 1.6f);
    expectColor(c - Color4F::WHITE, -0.8f, -0.6f, -0.4f, -0.2f);
    expectColor(c * Color4F(2, 0, 1, 0.5f), 0.4f, 0, 0.6f, 0.4f);
    expectColor(c / Color4F(2, 4, 6, 8), 0.1f, 0.1f, 0.1f, 0.1f);
    // Red runs (0.2 + 1 - 0.1) * 10 / 1 = 11, and blue (0.6 + 1 - 0.1) * 10 / 4 = 3.75. Alpha
    // takes part like the other channels and ends at 17.
    Color4F d = c;
    d += Color4F::WHITE;
    d -= Color4F(0.1f, 0.1f, 0.1f, 0.1f);
    d *= 10.0f;
    d /= Color4F(1, 2, 4, 1);
    expectColor(d, 11, 6.5f, 3.75f, 17);
}
