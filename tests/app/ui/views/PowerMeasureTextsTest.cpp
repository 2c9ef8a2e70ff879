/*
 * Checks the names and value texts made from six measurement slots. A slot holds a code, which
 * also indexes the block of measured values, and a slot without a valid code gives no row. The
 * fixture starts with empty slots and an unmeasured block, so a test sets only what it looks at.
 */
#include "../../records/PowerLevelTexts.h"
#include "ViewResources.h"

#include "ui/views/power/PowerMeasureTexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kite::test {
namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

class PowerMeasureTextsTest : public ::testing::Test {
protected:
    // Replaces the zeros of the member's initialiser, since a zero would read as a measured value.
    PowerMeasureTextsTest() { block.fill(nan); }

    ViewResources resources;
    std::array<float, powerMeasurementCodes> block{};
    std::array<uint8_t, 6> slots{255, 255, 255, 255, 255, 255};
};

TEST_F(PowerMeasureTextsTest, EmptySlotsGiveNoRowsAndFilledOnesKeepSlotOrder)
{
    EXPECT_TRUE(powerMeasurementNames(slots).empty());
    EXPECT_TRUE(powerMeasurementValues(slots, block, {}).empty());
    slots[0] = 3;
    slots[3] = 0;
    slots[4] = 23; // not a code: counts as empty
    EXPECT_EQ(powerMeasurementNames(slots), (std::vector<std::string>{"Rise:", "Period:"}));
    // Both values are not a number, yet the text depends on the code: 3 gives dashes, 0 gives the
    // low signal text.
    EXPECT_EQ(powerMeasurementValues(slots, block, {}), (std::vector<std::string>{"--", "Low signal"}));
}

TEST_F(PowerMeasureTextsTest, ValuesByKindAndUnit)
{
    block[0] = 0.0015f;
    block[1] = 2500.0f;
    block[5] = 25.0f;
    block[17] = -30.5f;
    block[22] = nan;
    struct Case {
        uint8_t code;
        PowerReadoutUnits units;
        const char* text;
    };
    // The first unit field is an offset in dB, the second asks for watts: -30.5 + 10 = -20.5 dBm,
    // which is 10^-2.05 mW or 8.91 µW.
    for (const Case& c : {
             Case{0, {}, "1.50 ms"}, Case{1, {}, "2.50 kHz"}, Case{5, {}, "25.00 %"},
             Case{17, {10.0f, false}, "-20.50dBm"}, Case{17, {10.0f, true}, "8.91 \xC2\xB5W"},
             Case{22, {}, "Low signal"}, Case{18, {}, "--"}, Case{9, {}, "--"}, // never measured
         }) {
        slots[0] = c.code;
        EXPECT_EQ(powerMeasurementValues(slots, block, c.units), std::vector<std::string>{c.text}) << int(c.code);
    }
    slots[0] = 17;
    for (const PowerLevelTexts& level : powerLevelTexts) {
        block[17] = level.dbm;
        EXPECT_EQ(powerMeasurementValues(slots, block, {0.0f, true}),
                  std::vector<std::string>{std::string(level.twoDecimals) + "W"})
            << level.dbm << " dBm";
    }
    slots[0] = 20;
    EXPECT_EQ(powerMeasurementNames(slots), std::vector<std::string>{"Mean:"}) << "cycle mean shares the name";
}

} // namespace
} // namespace kite::test
