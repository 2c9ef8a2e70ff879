#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

struct SpectrumBandData;

// The density heat map of a band as RGBA8888 texels for the spectrum
// view's two heat-map textures (1024 x 256 texels each), packed
// heatMapColumns texels to a row, row 0 the lowest level bin. Buffer A is
// the filled view: the colour of the cumulative count (the sweeps that
// reached at least this level) at alpha 85. Buffer B carries the same
// colours with an alpha that grows with the hits of the cell itself.
class HeatMapTexels {
public:
    static constexpr int32_t maxColumns = 1024;
    static constexpr int32_t maxRows = 256;
    static constexpr size_t bufferSize = 0x100000;

    // What fill left in the buffers for the layer to upload.
    enum class Outcome {
        Blank,   // both buffers zeroed: the band has no grid
        Skipped, // the grid does not fit the textures; buffers as they were
        Filled,  // the band's columns x rows texels
    };

    // Two zero-filled buffers.
    HeatMapTexels();
    ~HeatMapTexels();
    HeatMapTexels(const HeatMapTexels&) = delete;
    HeatMapTexels& operator=(const HeatMapTexels&) = delete;

    // Colours the band's counts with the heat-map ramp of scheme, one entry
    // per row, cumulating them first unless heatMapChanged says they already
    // are; then heatMapChanged is set (the counts are cumulative) and
    // heatMapRebuild cleared. A grid of more than
    // 1024 columns or 256 rows, of fewer than two rows (a ramp needs two
    // entries) or with fewer counts than cells is skipped. Callers hold
    // traceMutex.
    Outcome fill(SpectrumBandData& band, int32_t scheme);

    const uint8_t* bufferA() const { return bufferA_.get(); }
    const uint8_t* bufferB() const { return bufferB_.get(); }

private:
    std::unique_ptr<uint8_t[]> bufferA_;
    std::unique_ptr<uint8_t[]> bufferB_;
};

// Buffer B's alpha for the hits of one cell: 0 for none, rising from 89 for
// one hit to 246 for 19, 255 above.
uint8_t heatMapAlpha(uint16_t hits);

// Turns the hits of a rows x columns grid (row-major, row 0 lowest) into
// the count of hits in each cell's row or any higher one, in place; sums
// wrap at 16 bits.
void cumulateHeatMapColumns(std::span<uint16_t> counts, int32_t columns, int32_t rows);
