/*
 * Tests how HeatMapTexels turns a band's grid of hit counts into two RGBA buffers. A fill takes
 * the alpha of buffer B from the raw hits, sums each column in place from the top row down, and
 * picks the colours of both buffers from the sums; in buffer A, cells with a sum above zero have
 * an alpha of 85. Two flags in SpectrumBandData steer this: heatMapRebuild asks for a fill and is
 * cleared by it, heatMapChanged records that the counts are already cumulative.
 */
#include "ui/views/spectrum/HeatMapTexels.h"
#include "state/SpectrumBandData.h"
#include "ui/views/common/ColorMap.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using Rgba = std::array<int, 4>;

Rgba texel(const uint8_t* buffer, size_t i)
{
    const uint8_t* p = buffer + 4 * i;
    return {p[0], p[1], p[2], p[3]};
}

Rgba rampEntry(const ColorMap& map, unsigned k, int alpha)
{
    // A ramp entry has three bytes and no alpha, hence the stride of 3 and the separate argument.
    const uint8_t* p = map.data() + 3 * k;
    return {p[0], p[1], p[2], alpha};
}

void grid(SpectrumBandData& band, int32_t columns, int32_t rows)
{
    band.heatMapColumns = columns;
    band.heatMapRows = rows;
    band.heatMapCounts.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows), 0);
    // The flags as they stand for new raw counts: a fill is due and the columns are not summed
    // yet.
    band.heatMapRebuild = true;
    band.heatMapChanged = false;
}

class HeatMapTexelsTest : public ::testing::Test {
protected:
    uint16_t& count(int32_t row, int32_t column)
    {
        return band.heatMapCounts[static_cast<size_t>(row * band.heatMapColumns + column)];
    }

    SpectrumBandData band{768};
    std::unique_ptr<HeatMapTexels> texels = std::make_unique<HeatMapTexels>();
};

TEST(HeatMapAlphaTest, HitsGiveTheDensityAlpha)
{
    // Alpha grows with the hits up to 19 and stays at 255 from 20 on.
    const std::pair<uint16_t, int> cases[] = {{0, 0},    {1, 89},   {2, 97},    {3, 106},
                                              {19, 246}, {20, 255}, {255, 255}, {65535, 255}};
    for (auto [hits, alpha] : cases)
        EXPECT_EQ(heatMapAlpha(hits), alpha) << hits;
}

TEST_F(HeatMapTexelsTest, AlphaFromHitsThenColoursFromCumulativeCounts)
{
    grid(band, 2, 256);
    count(0, 0) = 0;
    count(1, 0) = 1;
    count(2, 0) = 19;
    count(3, 0) = 20;
    count(5, 1) = 3;
    ASSERT_EQ(texels->fill(band, ColorMap::RAINBOW), HeatMapTexels::Outcome::Filled);
    EXPECT_FALSE(band.heatMapRebuild);
    EXPECT_TRUE(band.heatMapChanged) << "the counts are cumulative now";

    const uint8_t* a = texels->bufferA();
    const uint8_t* b = texels->bufferB();
    const int alphas[4] = {0, 89, 246, 255};
    for (int32_t row = 0; row < 4; ++row)
        EXPECT_EQ(texel(b, static_cast<size_t>(row * 2))[3], alphas[row]) << row;
    // Column 0 holds 0, 1, 19, 20, 0 from row 0 up, so the sums from the top are 0, 20, 20 + 19 =
    // 39, then 40, and 40 again for row 0.
    const uint16_t cumulative[5] = {40, 40, 39, 20, 0};
    for (int32_t row = 0; row < 5; ++row)
        EXPECT_EQ(count(row, 0), cumulative[row]) << row;

    const ColorMap hue = ColorMap::hueRamp(256);
    EXPECT_EQ(texel(a, 0), rampEntry(hue, 255, 85)) << "20 or more take the last entry";
    EXPECT_EQ(texel(a, 4 * 2), (Rgba{0, 0, 0, 0})) << "row 4 of column 0 has no hits above";
    // Three hits at row 5 of column 1: rows 0 to 5 take entry (3 - 1) x 13.
    for (int32_t row = 0; row <= 5; ++row) {
        EXPECT_EQ(texel(a, static_cast<size_t>(row * 2 + 1)), rampEntry(hue, 26, 85)) << row;
        const Rgba shaded = texel(b, static_cast<size_t>(row * 2 + 1));
        // Buffer B has the same colour along the column but takes its alpha from the cell's own
        // hits, so it shows at row 5 alone, where 3 hits give 106.
        EXPECT_EQ(shaded, rampEntry(hue, 26, row == 5 ? 106 : 0)) << row;
    }
    EXPECT_EQ(texel(a, 6 * 2 + 1), (Rgba{0, 0, 0, 0}));
}

TEST_F(HeatMapTexelsTest, ARecolourDoesNotCumulateTwice)
{
    grid(band, 1, 256);
    count(9, 0) = 2;
    ASSERT_EQ(texels->fill(band, ColorMap::FIRE), HeatMapTexels::Outcome::Filled);
    std::vector<uint8_t> first(texels->bufferA(), texels->bufferA() + 4 * 256);
    band.heatMapRebuild = true;
    ASSERT_EQ(texels->fill(band, ColorMap::FIRE), HeatMapTexels::Outcome::Filled);
    // A second summation would leave 10 x 2 = 20 in row 0, as rows 0 to 9 each hold 2 by now.
    EXPECT_EQ(count(0, 0), 2);
    EXPECT_EQ(std::memcmp(first.data(), texels->bufferA(), first.size()), 0);

    const ColorMap green = ColorMap::greenRamp(256);
    band.heatMapRebuild = true;
    ASSERT_EQ(texels->fill(band, ColorMap::GREEN), HeatMapTexels::Outcome::Filled);
    EXPECT_EQ(texel(texels->bufferA(), 0), rampEntry(green, 13, 85));
}

TEST_F(HeatMapTexelsTest, GridsThatDoNotFitAreSkippedAndEmptyOnesBlanked)
{
    grid(band, 768, 256);
    count(0, 767) = 1;
    EXPECT_EQ(texels->fill(band, 0), HeatMapTexels::Outcome::Filled) << "786,432 bytes fit";
    EXPECT_EQ(texel(texels->bufferA(), 767)[3], 85);
    // Kept to prove that a skipped fill writes nothing; the counts of 7 below would change the
    // texels if it did.
    const std::vector<uint8_t> kept(texels->bufferA(), texels->bufferA() + HeatMapTexels::bufferSize);

    struct Case {
        int32_t columns, rows;
        size_t counts;
    };
    const Case skipped[] = {
        {1024, 257, 1024 * 257}, // more rows than the textures
        {1025, 2, 1025 * 2},     // more columns, though small enough for the buffer
        {300, 1, 300},           // a one-entry ramp
        {768, 256, 768 * 255},   // fewer counts than cells
    };
    for (const Case& c : skipped) {
        band.heatMapColumns = c.columns;
        band.heatMapRows = c.rows;
        band.heatMapCounts.assign(c.counts, 7);
        band.heatMapRebuild = true;
        EXPECT_EQ(texels->fill(band, 0), HeatMapTexels::Outcome::Skipped) << c.columns << " x " << c.rows;
        EXPECT_FALSE(band.heatMapRebuild);
        EXPECT_EQ(std::memcmp(kept.data(), texels->bufferA(), kept.size()), 0) << c.columns << " x " << c.rows;
    }

    grid(band, 1024, 256);
    EXPECT_EQ(texels->fill(band, 0), HeatMapTexels::Outcome::Filled) << "the whole texture";

    grid(band, 0, 256);
    EXPECT_EQ(texels->fill(band, 0), HeatMapTexels::Outcome::Blank);
    EXPECT_FALSE(band.heatMapRebuild);
    // Blank clears the buffers over their full size, so nothing of the previous grid stays
    // visible.
    for (const uint8_t* buffer : {texels->bufferA(), texels->bufferB()}) {
        const std::vector<uint8_t> zero(HeatMapTexels::bufferSize, 0);
        EXPECT_EQ(std::memcmp(buffer, zero.data(), zero.size()), 0);
    }
}

TEST(CumulateHeatMapColumnsTest, SumsFromTheTopAndWrapsAtSixteenBits)
{
    // 3 rows x 2 columns, row 0 first.
    std::vector<uint16_t> counts = {1, 0, 2, 65535, 3, 1};
    cumulateHeatMapColumns(counts, 2, 3);
    // Column 0 sums to 3, 3 + 2 = 5 and 5 + 1 = 6; column 1 to 1, then 1 + 65535 = 65536, which
    // wraps to 0, and 0 again.
    EXPECT_EQ(counts, (std::vector<uint16_t>{6, 0, 5, 0, 3, 1}));
    std::vector<uint16_t> none;
    cumulateHeatMapColumns(none, 0, 0);
    EXPECT_TRUE(none.empty());
}

} // namespace
