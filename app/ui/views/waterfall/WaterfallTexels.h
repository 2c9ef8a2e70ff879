#pragma once

#include "ui/views/waterfall/WaterfallTiming.h"

#include <cstddef>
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

// Paints a band's sweeps into the waterfall's textures: each sweep into the
// row of its time, keeping the largest colour index per texel, short gaps
// between sweeps filled with copies of the later row, then the rows in use
// coloured and handed to the target. What each row was painted from is
// kept with its colour indices, so a paint after a replay step or a new
// sweep repaints only the rows whose records changed, moves the rest when
// the window moved on, and uploads only the textures that changed.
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
    // The colour staging of the last upload: never more than a texture.
    std::span<const uint32_t> staging() const { return staging_; }
    // Rows the last paint painted again (the others it kept).
    size_t rowsRepainted() const { return repainted_; }

    // Every texture unused: the waterfall shows nothing.
    void clear(WaterfallTarget& target);
    // Paints every texture with colours (at least 255 entries). False,
    // with the textures left as they are, when the window has more rows
    // than the textures hold, or for no points, more points than a texture
    // row or a row period below 1 ms.
    bool paint(const WaterfallPaint& paint, const waterfall::Levels& levels, const ColorMap& colours,
               WaterfallTarget& target);

private:
    // What a row's texels were painted from: the same source gives the same
    // texels, since a record's levels never change and its serial is never
    // given again.
    struct RowSource {
        uint32_t records = 0;
        uint64_t newest = 0;    // the largest serial painted into the row
        uint64_t serialSum = 0; // the serials painted, summed
        uint64_t filledFrom = 0;
        bool operator==(const RowSource&) const = default;
    };
    // A row kept from no paint: unlike any row a walk finds.
    static constexpr RowSource unknownRow{0, 0, 0, UINT64_MAX};
    // What every kept row depends on besides its records.
    struct Grid {
        int64_t rowPeriodMs = 0;
        uint64_t anchor = 0; // the window start modulo the row period
        size_t points = 0;
        size_t painted = 0; // points painted of each sweep
        float upper = 0.0f;
        float lower = 0.0f;
        double gapLimitMs = 0.0;
        bool operator==(const Grid&) const = default;
    };

    // Keeps the rows of a window from startMs on the grid: all of them
    // forgotten on another grid, moved by whole rows when the window moved.
    // True when the kept rows changed place on the textures.
    bool follow(const Grid& grid, uint64_t startMs, size_t rows);
    // Whether the colour table differs from the last paint's (and takes it).
    bool takeColours(const ColorMap& colours);
    void paintRecord(const SweepHistory& sweeps, size_t record, size_t row, const waterfall::Levels& levels);
    // Colours `rows` kept rows from `first` into the staging area.
    void colour(size_t first, size_t rows);

    uint32_t rows_;
    uint32_t textures_;
    Grid grid_;
    uint64_t startMs_ = 0;
    // Colour indices of the window's rows, grid_.points to a row, with what
    // each row was painted from.
    std::vector<uint8_t> indices_;
    std::vector<RowSource> sources_;
    // This paint's sources and fill records, and the rows it repaints.
    std::vector<RowSource> found_;
    std::vector<size_t> fillRecords_;
    std::vector<uint8_t> repaint_;
    size_t repainted_ = 0;
    // Rows each texture shows since its last upload; 0 when it shows none.
    std::vector<int64_t> uploaded_;
    std::vector<uint8_t> colourTable_;
    std::vector<uint32_t> words_; // RGBA of each colour index
    std::vector<uint32_t> staging_;
};
