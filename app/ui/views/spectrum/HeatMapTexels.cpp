/*
 * Turns a band's grid of hit counts into two RGBA buffers of the same layout. fill first writes
 * the alphas of buffer B from the counts, then sums the counts down each column in place, and last
 * colours both buffers through a 21-entry table taken from the colour ramp. Flags in the band
 * carry the state between calls: heatMapChanged tells whether the counts are already summed, and
 * heatMapRebuild is used up by the call.
 */
#include "ui/views/spectrum/HeatMapTexels.h"

#include "state/SpectrumBandData.h"
#include "ui/views/common/ColorMap.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Counts from this one up share the last colour and the full alpha.
constexpr uint16_t saturatedCount = 20;
constexpr uint8_t filledAlpha = 85;

using Palette = std::array<std::array<uint8_t, 4>, saturatedCount + 1>;

// The RGBA of buffer A for cumulative counts 0 to 20 (and more): entry
// (count - 1) x step of the ramp, the last entry from 20 on.
Palette paletteFor(const ColorMap& ramp)
{
    const uint32_t rows = ramp.count();
    // Integer division spreads the counts over the ramp: 256 entries give step 13, so count 19
    // takes entry 234 and count 20 jumps to entry 255. With fewer than 20 entries the step is 0
    // and counts 1 to 19 share entry 0. Palette entry 0 stays zeroed, which makes a count of 0
    // transparent in buffer A.
    const uint32_t step = (rows - 1) / 19;
    Palette palette{};
    for (uint16_t count = 1; count <= saturatedCount; ++count) {
        const uint32_t index = count < saturatedCount ? (count - 1u) * step : rows - 1;
        std::memcpy(palette[count].data(), ramp.data() + 3 * index, 3);
        palette[count][3] = filledAlpha;
    }
    return palette;
}

bool fits(const SpectrumBandData& band)
{
    const int32_t columns = band.heatMapColumns;
    const int32_t rows = band.heatMapRows;
    return columns <= HeatMapTexels::maxColumns && rows <= HeatMapTexels::maxRows && rows >= 2 &&
           4 * static_cast<size_t>(columns) * static_cast<size_t>(rows) <= HeatMapTexels::bufferSize &&
           band.heatMapCounts.size() >= static_cast<size_t>(columns) * static_cast<size_t>(rows);
}

} // namespace

uint8_t heatMapAlpha(uint16_t hits)
{
    if (hits == 0)
        return 0;
    if (hits >= saturatedCount)
        return 255;
    const double floor = static_cast<double>(0.35f);
    return static_cast<uint8_t>(((hits - 1) * 0.65 / 19 + floor) * 255);
}

void cumulateHeatMapColumns(std::span<uint16_t> counts, int32_t columns, int32_t rows)
{
    const size_t width = static_cast<size_t>(std::max(columns, 0));
    // Starts below the top row, so that the row above is already summed when it is added: hits 1,
    // 2, 3 from the bottom up become 6, 5, 3.
    for (int32_t row = rows - 2; row >= 0; --row) {
        uint16_t* cells = counts.data() + static_cast<size_t>(row) * width;
        const uint16_t* above = cells + width;
        for (size_t x = 0; x < width; ++x)
            cells[x] = static_cast<uint16_t>(cells[x] + above[x]);
    }
}

HeatMapTexels::HeatMapTexels()
    : bufferA_(std::make_unique<uint8_t[]>(bufferSize)), bufferB_(std::make_unique<uint8_t[]>(bufferSize))
{}

HeatMapTexels::~HeatMapTexels() = default;

HeatMapTexels::Outcome HeatMapTexels::fill(SpectrumBandData& band, int32_t scheme)
{
    // Cleared before the checks, so a skipped grid is not tried again until the flag is set anew.
    band.heatMapRebuild = false;
    if (band.heatMapColumns <= 0 || band.heatMapRows <= 0) {
        std::memset(bufferA_.get(), 0, bufferSize);
        std::memset(bufferB_.get(), 0, bufferSize);
        return Outcome::Blank;
    }
    if (!fits(band))
        return Outcome::Skipped;

    const size_t cells = static_cast<size_t>(band.heatMapColumns) * static_cast<size_t>(band.heatMapRows);
    uint16_t* counts = band.heatMapCounts.data();
    uint8_t* a = bufferA_.get();
    uint8_t* b = bufferB_.get();
    std::array<uint8_t, saturatedCount + 1> alphas;
    for (uint16_t hits = 0; hits <= saturatedCount; ++hits)
        alphas[hits] = heatMapAlpha(hits);
    // Must come before the summing, which overwrites the counts in place.
    for (size_t i = 0; i < cells; ++i)
        b[4 * i + 3] = alphas[std::min(counts[i], saturatedCount)];

    if (!band.heatMapChanged)
        cumulateHeatMapColumns({counts, cells}, band.heatMapColumns, band.heatMapRows);
    // The counts stay cumulative until a writer puts hits in again, so a
    // later re-colour (a scheme change) must not cumulate them twice.
    band.heatMapChanged = true;

    const Palette palette = paletteFor(ColorMap::heatMapRamp(scheme, static_cast<unsigned>(band.heatMapRows)));
    for (size_t i = 0; i < cells; ++i) {
        const uint8_t* colour = palette[std::min(counts[i], saturatedCount)].data();
        std::memcpy(a + 4 * i, colour, 4);
        // Three bytes only, since the alpha written above must survive.
        std::memcpy(b + 4 * i, colour, 3);
    }
    return Outcome::Filled;
}
