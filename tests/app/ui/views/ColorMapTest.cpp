/*
 * Checks the colour ramps entry by entry, the choice of a ramp by scheme number, the HSV
 * conversion under them, and how a map owns its bytes. Two helpers turn a map entry or a converted
 * colour into an Rgb, so that tests compare whole colours. Expected values are mostly fixed
 * tables; the plain hue ramp is also compared with Python's colorsys, so that test needs a Python
 * interpreter to run.
 */
#include "ui/views/common/ColorMap.h"

#include "../../../support/RunCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Rgb = std::array<int, 3>;

// Entries are packed as three bytes, red first, so entry k starts at byte 3 * k. Nothing checks
// the range: k must be below count(), and an empty map has no data to read.
Rgb entry(const ColorMap& map, unsigned k)
{
    const uint8_t* p = map.data() + 3 * k;
    return {p[0], p[1], p[2]};
}

Rgb hsv(float hue, float saturation, float value)
{
    // The odd start value shows up if the conversion returns without writing, since the tests
    // expect black, not 7, for a hue out of range.
    uint8_t r = 7, g = 7, b = 7;
    ColorMap::hsvToRgb(r, g, b, hue, saturation, value);
    return {r, g, b};
}

TEST(ColorMapTest, TellingEntriesOfEveryRampAt256)
{
    // Pairs a ramp's factory function with its colours; expected[k] belongs to entries[k], so the
    // two lists must keep the same order and length.
    struct Ramp {
        const char* name;
        ColorMap (*make)(unsigned);
        Rgb expected[8];
    };
    // Besides both ends these include places just around the thirds of 255, where the fire ramp
    // changes channel. Its red rises from 85 by 2 per entry, so entry 64 is 85 + 128 = 213; green
    // then rises by 3 from entry 85, so entry 128 is 43 * 3 = 129; blue follows from entry 170,
    // giving 22 * 3 = 66 at entry 192.
    const unsigned entries[8] = {0, 1, 64, 86, 128, 170, 192, 255};
    const Ramp ramps[] = {
        {"grey",
         ColorMap::greyRamp,
         {{0, 0, 0},
          {1, 1, 1},
          {64, 64, 64},
          {86, 86, 86},
          {128, 128, 128},
          {170, 170, 170},
          {192, 192, 192},
          {255, 255, 255}}},
        {"fire",
         ColorMap::fireRamp,
         {{85, 0, 0},
          {87, 0, 0},
          {213, 0, 0},
          {255, 3, 0},
          {255, 129, 0},
          {255, 255, 0},
          {255, 255, 66},
          {255, 255, 255}}},
        {"x-ray",
         ColorMap::xrayRamp,
         {{86, 93, 84},
          {86, 93, 84},
          {108, 131, 121},
          {115, 144, 134},
          {130, 169, 159},
          {144, 195, 184},
          {152, 208, 197},
          {174, 246, 235}}},
        {"green",
         ColorMap::greenRamp,
         {{0, 50, 0}, {0, 50, 0}, {0, 101, 0}, {0, 119, 0}, {0, 152, 0}, {0, 186, 0}, {0, 204, 0}, {0, 255, 0}}},
        {"hue",
         ColorMap::hueRamp,
         {{255, 0, 255},
          {249, 0, 255},
          {0, 65, 255},
          {0, 175, 255},
          {0, 255, 124},
          {85, 255, 0},
          {195, 255, 0},
          {255, 0, 0}}},
        {"warped hue",
         ColorMap::warpedHueRamp,
         {{63, 0, 255},
          {62, 0, 255},
          {0, 99, 255},
          {0, 209, 255},
          {0, 255, 28},
          {242, 255, 0},
          {255, 159, 0},
          {255, 0, 0}}},
        {"hue circle",
         ColorMap::hueCircle,
         {{255, 0, 0},
          {255, 4, 0},
          {127, 255, 0},
          {0, 255, 4},
          {0, 255, 255},
          {0, 0, 255},
          {131, 0, 255},
          {255, 0, 0}}},
    };
    for (const Ramp& ramp : ramps) {
        const ColorMap map = ramp.make(256);
        ASSERT_EQ(map.count(), 256U) << ramp.name;
        EXPECT_EQ(map.components(), 3U);
        for (size_t k = 0; k < 8; ++k)
            EXPECT_EQ(entry(map, entries[k]), ramp.expected[k]) << ramp.name << " entry " << entries[k];
    }
    const ColorMap fire = ColorMap::fireRamp(256);
    // The corner itself is not in the shared list: red is full here and green has not started,
    // while entry 86 already has green 3.
    EXPECT_EQ(entry(fire, 85), (Rgb{255, 0, 0}));
}

TEST(ColorMapTest, SchemeNumbersChooseTheRampOfEachView)
{
    // Comparing the counts first keeps std::equal from reading past the end of a shorter map.
    const auto same = [](const ColorMap& a, const ColorMap& b) {
        return a.count() == b.count() && std::equal(a.data(), a.data() + 3 * a.count(), b.data());
    };
    EXPECT_TRUE(same(ColorMap::heatMapRamp(ColorMap::RAINBOW, 256), ColorMap::hueRamp(256)));
    // The same scheme number gives the waterfall the warped hue ramp and the heat map the plain
    // one.
    EXPECT_TRUE(same(ColorMap::waterfallRamp(ColorMap::RAINBOW, 256), ColorMap::warpedHueRamp(256)));
    EXPECT_TRUE(same(ColorMap::heatMapRamp(ColorMap::FIRE, 200), ColorMap::fireRamp(200)));
    EXPECT_TRUE(same(ColorMap::waterfallRamp(ColorMap::XRAY, 256), ColorMap::xrayRamp(256)));
    EXPECT_TRUE(same(ColorMap::heatMapRamp(ColorMap::GREEN, 256), ColorMap::greenRamp(256)));
    // Numbers outside the known schemes, above or below, fall back to grey.
    for (int32_t scheme : {4, -1}) {
        EXPECT_TRUE(same(ColorMap::heatMapRamp(scheme, 256), ColorMap::greyRamp(256))) << scheme;
        EXPECT_TRUE(same(ColorMap::waterfallRamp(scheme, 256), ColorMap::greyRamp(256))) << scheme;
    }
}

TEST(ColorMapTest, HsvEdgeCases)
{
    EXPECT_EQ(hsv(360.0f, 1.0f, 1.0f), (Rgb{255, 0, 0}));
    // 360 is still accepted and equals 0, but anything beyond either end, and NaN, gives black and
    // is not wrapped round.
    EXPECT_EQ(hsv(361.0f, 1.0f, 1.0f), (Rgb{0, 0, 0}));
    EXPECT_EQ(hsv(-1.0f, 1.0f, 1.0f), (Rgb{0, 0, 0}));
    EXPECT_EQ(hsv(std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0f), (Rgb{0, 0, 0}));
    for (float hue : {0.0f, 59.0f, 120.0f, 200.0f, 300.0f, 359.5f, 360.0f})
        EXPECT_EQ(hsv(hue, 0.0f, 1.0f), (Rgb{255, 255, 255})) << hue;
    // One hue in each sector, full saturation and value.
    EXPECT_EQ(hsv(0.0f, 1.0f, 1.0f), (Rgb{255, 0, 0}));
    // Halfway through a sector the changing channel is 0.5 * 255 = 127.5, which is cut to 127 and
    // not rounded up.
    EXPECT_EQ(hsv(90.0f, 1.0f, 1.0f), (Rgb{127, 255, 0}));
    EXPECT_EQ(hsv(150.0f, 1.0f, 1.0f), (Rgb{0, 255, 127}));
    EXPECT_EQ(hsv(210.0f, 1.0f, 1.0f), (Rgb{0, 127, 255}));
    EXPECT_EQ(hsv(270.0f, 1.0f, 1.0f), (Rgb{127, 0, 255}));
    EXPECT_EQ(hsv(330.0f, 1.0f, 1.0f), (Rgb{255, 0, 127}));
    // The grey part m = v - C lifts every channel.
    EXPECT_EQ(hsv(0.0f, 0.5f, 1.0f), (Rgb{255, 127, 127}));
}

// Python's colorsys in double precision against our single-precision ramp.
TEST(ColorMapTest, PlainHueRampMatchesPythonsColorsys)
{
    const std::string script = "import colorsys\n"
                               "n = 256\n"
                               "for i in range(n):\n"
                               "    h = 300.0 - i * 300.0 / (n - 1)\n"
                               "    print(*(c * 255.0 for c in colorsys.hsv_to_rgb(h / 360.0, 1.0, 1.0)))\n";
    bool ok = false;
    // The script is passed inside single quotes, so it must not contain one itself.
    const std::string output = kite::test::runCommand(std::string(kite::test::python()) + " -c '" + script + "'", &ok);
    ASSERT_TRUE(ok) << output;
    std::istringstream lines(output);
    const ColorMap map = ColorMap::hueRamp(256);
    for (unsigned i = 0; i < 256; ++i) {
        double reference[3];
        ASSERT_TRUE(lines >> reference[0] >> reference[1] >> reference[2]) << "line " << i;
        const Rgb ours = entry(map, i);
        for (int c = 0; c < 3; ++c)
            EXPECT_LE(std::fabs(ours[c] - reference[c]), 1.01) << "entry " << i << " channel " << c;
    }
}

TEST(ColorMapTest, EmptyMapsAndIndependentCopies)
{
    const ColorMap empty(0);
    EXPECT_EQ(empty.count(), 0U);
    // An empty map has a null pointer, and a copy of it must stay empty as well.
    EXPECT_EQ(empty.data(), nullptr);
    const ColorMap emptyCopy(empty);
    EXPECT_EQ(emptyCopy.count(), 0U);
    EXPECT_EQ(emptyCopy.data(), nullptr);

    const ColorMap black(4);
    for (unsigned k = 0; k < 4; ++k)
        EXPECT_EQ(entry(black, k), (Rgb{0, 0, 0}));

    // Held by pointer so that it can be destroyed before its copies are read.
    auto original = std::make_unique<ColorMap>(ColorMap::fireRamp(256));
    ColorMap copy(*original);
    // Starts with a different size, so the assignment has to replace the storage and the count,
    // not just the bytes.
    ColorMap assigned(3);
    assigned = *original;
    // Changes the red of entry 10, which is 105 in the fire ramp. A copy sharing the bytes would
    // show the 1.
    original->data()[3 * 10] = 1;
    original.reset();
    EXPECT_EQ(entry(copy, 10), entry(ColorMap::fireRamp(256), 10));
    EXPECT_EQ(entry(assigned, 255), (Rgb{255, 255, 255}));
    EXPECT_EQ(assigned.count(), 256U);

    const ColorMap& alias = assigned;
    // Self-assignment: an operator that freed its own bytes before copying would lose the ramp
    // here.
    assigned = alias;
    EXPECT_EQ(assigned.count(), 256U);
    EXPECT_EQ(entry(assigned, 86), (Rgb{255, 3, 0}));
    assigned = ColorMap(0);
    EXPECT_EQ(assigned.data(), nullptr);
}

TEST(ColorMapTest, SmallMapsStayInsideTheirRamps)
{
    // With one entry a step of range / (count - 1) would divide by zero; the single entry must be
    // the ramp's first colour. Two entries are exactly its two ends.
    const ColorMap one = ColorMap::hueRamp(1);
    EXPECT_EQ(entry(one, 0), (Rgb{255, 0, 255}));
    const ColorMap two = ColorMap::fireRamp(2);
    EXPECT_EQ(entry(two, 0), (Rgb{85, 0, 0}));
    EXPECT_EQ(entry(two, 1), (Rgb{255, 255, 255}));
}

} // namespace
