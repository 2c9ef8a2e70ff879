#pragma once

#include "ui/views/WaterfallTiming.h"

#include <cstdint>
#include <span>
#include <vector>

class ColorMap;
class SweepHistory;

// Where the waterfall's texels go: its textures, texture 0 first.
class WaterfallTarget {
public:
    virtual ~WaterfallTarget() = default;
    // width x height RGBA8888 texels (width to a row, row 0 the oldest) for
    // the texture's lower left corner.
    virtual void upload(uint32_t texture, const uint32_t* texels, int32_t width, int32_t height) = 0;
    virtual void setExtent(uint32_t texture, waterfall::Extent extent) = 0;
};

// What one band's rebuild paints.
struct WaterfallPaint {
    const SweepHistory* sweeps = nullptr;
    int32_t points = 0;     // levels painted per sweep, at most the texture width
    int32_t pointLimit = 0; // the highest point index painted
    float sweepIntervalSeconds = 0.0f;
    waterfall::Window window{};
    int64_t rowPeriodMs = waterfall::minimumRowPeriodMs;
};

// Paints a band's sweeps into the waterfall's textures through one staging
// area, grown as rows are painted up to a texture's size: each sweep into the row of its time, keeping
// the largest colour index per texel, short gaps between sweeps filled
// with copies of the later row, then the rows in use coloured and handed
// to the target. Only what the previous texture dirtied is zeroed again.
class WaterfallTexels {
public:
    // Textures of rowsPerTexture rows of the texture width.
    explicit WaterfallTexels(uint32_t rowsPerTexture);
    ~WaterfallTexels();
    WaterfallTexels(const WaterfallTexels&) = delete;
    WaterfallTexels& operator=(const WaterfallTexels&) = delete;

    uint32_t rowsPerTexture() const { return rows_; }
    uint32_t textureCount() const { return textures_; }
    // Rows all textures hold together.
    int64_t capacityRows() const { return static_cast<int64_t>(rows_) * textures_; }
    // The staging texels so far, zero past what the last paint dirtied.
    std::span<const uint32_t> staging() const { return staging_; }

    // Every texture unused: the waterfall shows nothing.
    void clear(WaterfallTarget& target) const;
    // Repaints every texture with colours (at least 255 entries). False,
    // with the textures left as they are, when the window has more rows
    // than the textures hold, or for no points, more points than a texture
    // row or a row period below 1 ms.
    bool paint(const WaterfallPaint& paint, const waterfall::Levels& levels, const ColorMap& colours,
               WaterfallTarget& target);

private:
    // The rows of one texture from the records at and after cursor; the
    // cursor stops at the first record of a later texture. Returns the last
    // row written, or -1.
    int64_t paintRows(const WaterfallPaint& paint, const waterfall::Levels& levels, uint64_t sliceStart,
                      size_t& cursor);
    void colour(size_t texels, const ColorMap& colours);
    // Grows the staging area, zero-filled, to hold at least `texels`.
    void reserve(size_t texels);

    uint32_t rows_;
    uint32_t textures_;
    std::vector<uint32_t> staging_;
    size_t dirty_ = 0; // texels from the start that may be non-zero
};
