/*
 * Rebuilds the waterfall's textures one after another in a single staging buffer. For each
 * texture, paintRows writes colour indices by sweep time, colour turns them into RGBA in place,
 * and the target receives the rows in use. The sweep cursor runs on from one texture to the next,
 * so the sweeps have to be in time order. dirty_ also carries over, between textures and between
 * calls, and tells how much must be zeroed before indices are written again.
 */
#include "ui/views/WaterfallTexels.h"

#include "state/SweepHistory.h"
#include "ui/views/ColorMap.h"

#include <algorithm>
#include <cstring>

WaterfallTexels::WaterfallTexels(uint32_t rowsPerTexture)
    : rows_(rowsPerTexture),
      textures_(waterfall::textureCount(rowsPerTexture))
{
}

WaterfallTexels::~WaterfallTexels() = default;

void WaterfallTexels::clear(WaterfallTarget& target) const
{
    for (uint32_t t = 0; t < textures_; ++t)
        target.setExtent(t, {0.0f, 0.0f});
}

bool WaterfallTexels::paint(const WaterfallPaint& paint, const waterfall::Levels& levels, const ColorMap& colours,
                            WaterfallTarget& target)
{
    // Index 0 takes no colour, so the map may have one entry fewer than there are indices.
    if (paint.window.rows > capacityRows() || paint.points <= 0 || paint.points > waterfall::textureWidth ||
        paint.rowPeriodMs < 1 || colours.count() < waterfall::colourCount - 1)
        return false;
    const auto points = static_cast<size_t>(paint.points);
    const float maxS = static_cast<float>(paint.points) / static_cast<float>(waterfall::textureWidth);
    size_t cursor = 0;
    for (uint32_t t = 0; t < textures_; ++t) {
        // Leftover RGBA values would win the maximum in paintRows and then be taken for indices.
        std::fill_n(staging_.begin(), dirty_, 0u);
        const uint64_t sliceStart = paint.window.startMs + static_cast<uint64_t>(t) * rows_ * static_cast<uint64_t>(paint.rowPeriodMs);
        const int64_t last = paintRows(paint, levels, sliceStart, cursor);
        // A window of 700 rows over textures of 512 gives 512, then 188, then 0.
        const int64_t inUse = std::clamp<int64_t>(paint.window.rows - static_cast<int64_t>(t) * rows_, 0, rows_);
        // Set before the early continue, as painted rows need zeroing even when not shown; last =
        // -1 gives 0.
        dirty_ = static_cast<size_t>(last + 1) * points;
        if (inUse < 1 || last < 0) {
            target.setExtent(t, {maxS, 0.0f});
            continue;
        }
        const size_t shown = static_cast<size_t>(inUse) * points;
        // The rows in use may reach past the last painted one, and the upload reads them all.
        reserve(shown);
        colour(shown, colours);
        dirty_ = std::max(dirty_, shown);
        target.upload(t, staging_.data(), paint.points, static_cast<int32_t>(inUse));
        target.setExtent(t, {maxS, static_cast<float>(inUse) / static_cast<float>(rows_)});
    }
    return true;
}

void WaterfallTexels::reserve(size_t texels)
{
    if (texels <= staging_.size())
        return;
    const size_t full = static_cast<size_t>(rows_) * waterfall::textureWidth;
    // Doubling keeps reallocations few, and the cap is one full texture.
    staging_.resize(std::min(std::max(texels, 2 * staging_.size()), full), 0u);
}

int64_t WaterfallTexels::paintRows(const WaterfallPaint& paint, const waterfall::Levels& levels, uint64_t sliceStart,
                                   size_t& cursor)
{
    const SweepHistory& sweeps = *paint.sweeps;
    const auto points = static_cast<size_t>(paint.points);
    // pointLimit is itself painted, hence the + 1; a negative limit paints nothing.
    const size_t painted = std::min(points, static_cast<size_t>(std::max(paint.pointLimit + 1, 0)));
    const double gapLimitMs = 2.0 * static_cast<double>(paint.sweepIntervalSeconds) * 1000.0;
    int64_t last = -1;
    for (; cursor < sweeps.size(); ++cursor) {
        const int64_t row = (sweeps.timeMs(cursor) - static_cast<int64_t>(sliceStart)) / paint.rowPeriodMs;
        if (row < 0)
            continue;
        if (row >= rows_)
            break;
        // This may move the buffer, so the pointers into it are taken afterwards.
        reserve(static_cast<size_t>(row + 1) * points);
        uint32_t* staging = staging_.data();
        uint32_t* texels = staging + static_cast<size_t>(row) * points;
        const float* level = sweeps.levels(cursor);
        for (size_t i = 0; i < painted; ++i)
            texels[i] = std::max(texels[i], levels.index(level[i]));
        if (row > last) {
            // At a sweep interval of 0.5 s and 100 ms rows the limit is 1000 ms: row 12 after row
            // 2 still fills rows 3 to 11, row 13 would fill none.
            if (static_cast<double>(row - last) * static_cast<double>(paint.rowPeriodMs) <= gapLimitMs)
                for (int64_t between = last + 1; between < row; ++between)
                    std::memcpy(staging + static_cast<size_t>(between) * points, texels, points * sizeof(uint32_t));
            last = row;
        }
    }
    return last;
}

void WaterfallTexels::colour(size_t texels, const ColorMap& colours)
{
    const uint8_t* table = colours.data();
    auto* bytes = reinterpret_cast<uint8_t*>(staging_.data());
    for (size_t j = 0; j < texels; ++j) {
        // The index is read out before its own four bytes are overwritten; index k takes entry k -
        // 1, and 0 stays a fully transparent texel.
        const uint32_t k = staging_[j];
        if (k == 0)
            continue;
        const uint8_t* rgb = table + 3 * (k - 1);
        bytes[4 * j] = rgb[0];
        bytes[4 * j + 1] = rgb[1];
        bytes[4 * j + 2] = rgb[2];
        bytes[4 * j + 3] = 255;
    }
}
