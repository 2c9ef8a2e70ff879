/*
 * Keeps the waterfall window as one colour index per point and row, with a note of which records
 * each row was painted from, so that a new sweep repaints only the rows it touches. paint() first
 * lets follow() shift the kept rows to the new window, then walks the history to learn each row's
 * sources, repaints the rows whose sources differ, and finally colours and uploads the textures
 * that changed. The kept indices, their sources and the window start describe the same rows and
 * must move together.
 */
#include "ui/views/waterfall/WaterfallTexels.h"

#include "state/SweepHistory.h"
#include "ui/views/common/ColorMap.h"
#include "ui/views/waterfall/WaterfallRows.h"

#include <algorithm>
#include <cstring>

WaterfallTexels::WaterfallTexels(uint32_t rowsPerTexture)
    : rows_(rowsPerTexture), textures_(waterfall::textureCount(rowsPerTexture)), uploaded_(textures_, 0),
      words_(waterfall::colourCount, 0u)
{}

WaterfallTexels::~WaterfallTexels() = default;

// Empties what the target shows but keeps the painted rows. A count of 0 makes the next paint()
// upload every texture in use again, without repainting rows whose records are the same.
void WaterfallTexels::clear(WaterfallTarget& target)
{
    for (uint32_t t = 0; t < textures_; ++t) {
        target.setExtent(t, {0.0f, 0.0f});
        uploaded_[t] = 0;
    }
}

bool WaterfallTexels::paint(const WaterfallPaint& paint, const waterfall::Levels& levels, const ColorMap& colours,
                            WaterfallTarget& target)
{
    // Checked before any state or the target is touched, so a false result leaves both as they
    // were. The colour count matters because takeColours() reads that many entries.
    if (paint.window.rows > capacityRows() || paint.points <= 0 || paint.points > waterfall::textureWidth ||
        paint.rowPeriodMs < 1 || colours.count() < waterfall::colourCount - 1)
        return false;
    const auto points = static_cast<size_t>(paint.points);
    const auto rows = static_cast<size_t>(std::max<int64_t>(paint.window.rows, 0));
    const waterfall::RowWalk walk{paint.sweeps,
                                  paint.window.startMs,
                                  paint.rowPeriodMs,
                                  2.0 * static_cast<double>(paint.sweepIntervalSeconds) * 1000.0,
                                  rows_,
                                  textures_};
    // Whatever besides its records decides a row's indices; a difference in one of these values
    // discards all kept rows. The start enters only as its remainder by the period, so a window
    // that slides by whole rows stays on the same grid.
    const Grid grid{paint.rowPeriodMs,
                    paint.window.startMs % static_cast<uint64_t>(paint.rowPeriodMs),
                    points,
                    std::min(points, static_cast<size_t>(std::max(paint.pointLimit + 1, 0))),
                    levels.upper(),
                    levels.lower(),
                    walk.gapLimitMs};
    const bool recoloured = takeColours(colours);
    // Has to come before the sources are compared, as it lines the kept rows up with the new
    // window, and before any painting, as paintRecord() and colour() take their row width from the
    // grid it stores.
    const bool moved = follow(grid, paint.window.startMs, rows);

    // What each row of the window is painted from now.
    found_.assign(rows, RowSource{});
    fillRecords_.assign(rows, 0);
    std::vector<bool> written(textures_, false);
    const SweepHistory& sweeps = *paint.sweeps;
    const auto windowRow = [this](uint32_t texture, int64_t row) {
        return static_cast<size_t>(texture) * rows_ + static_cast<size_t>(row);
    };
    waterfall::walkRows(
        walk,
        [&](size_t record, uint32_t texture, int64_t row) {
            written[texture] = true;
            const size_t at = windowRow(texture, row);
            // The walk runs over full textures, while the window may end partway down one.
            if (at >= rows)
                return;
            RowSource& source = found_[at];
            const uint64_t serial = sweeps.serial(record);
            // Count, newest serial and sum together tell one set of records from another: serials
            // 5 and 6 give 2, 6 and 11, and once 5 is gone the row gives 1, 6 and 6.
            ++source.records;
            source.newest = std::max(source.newest, serial);
            source.serialSum += serial;
        },
        [&](size_t record, uint32_t texture, int64_t first, int64_t end) {
            for (size_t at = windowRow(texture, first); at < std::min(windowRow(texture, end), rows); ++at) {
                // The serial takes part in the comparison with the previous pass; the record's
                // position beside it serves only this pass, for paintRecord().
                found_[at].filledFrom = sweeps.serial(record);
                fillRecords_[at] = record;
            }
        });

    // The rows whose sources changed start again from their fill copy; the
    // records painted into them follow.
    repaint_.assign(rows, 0);
    repainted_ = 0;
    // After a move the same texels stand for other rows, and after new colours for other words, so
    // each texture in use is uploaded even if no row is repainted.
    std::vector<bool> changed(textures_, moved || recoloured);
    for (size_t at = 0; at < rows; ++at) {
        if (found_[at] == sources_[at])
            continue;
        repaint_[at] = 1;
        ++repainted_;
        changed[at / rows_] = true;
        // paintRecord() only ever raises an index, so a stronger level from a record no longer in
        // the row would stay without this.
        std::fill_n(indices_.begin() + static_cast<std::ptrdiff_t>(at * points), points, uint8_t{0});
        if (found_[at].filledFrom != 0)
            paintRecord(sweeps, fillRecords_[at], at, levels);
    }
    // A second walk, since a row has to be cleared before its records go in. The fills are already
    // done, and their callback does nothing here.
    if (repainted_ > 0) {
        waterfall::walkRows(
            walk,
            [&](size_t record, uint32_t texture, int64_t row) {
                const size_t at = windowRow(texture, row);
                if (at < rows && repaint_[at])
                    paintRecord(sweeps, record, at, levels);
            },
            [](size_t, uint32_t, int64_t, int64_t) {});
    }
    // The sources found now become the ones the next pass compares with; the old list keeps its
    // storage for reuse.
    sources_.swap(found_);

    const float maxS = static_cast<float>(paint.points) / static_cast<float>(waterfall::textureWidth);
    for (uint32_t t = 0; t < textures_; ++t) {
        // With 1500 window rows and 1024 per texture, the first texture uses 1024 and the second
        // 476.
        const int64_t inUse =
            std::clamp<int64_t>(static_cast<int64_t>(rows) - static_cast<int64_t>(t) * rows_, 0, rows_);
        if (inUse < 1 || !written[t]) {
            // Forgetting the upload makes the texture upload again as soon as it has rows to show.
            uploaded_[t] = 0;
            target.setExtent(t, {maxS, 0.0f});
            continue;
        }
        if (changed[t] || uploaded_[t] != inUse) {
            colour(static_cast<size_t>(t) * rows_, static_cast<size_t>(inUse));
            target.upload(t, staging_.data(), paint.points, static_cast<int32_t>(inUse));
            uploaded_[t] = inUse;
        }
        // Set after the upload, because the target may grow its texture there and measures the
        // extent against the new height.
        target.setExtent(t, {maxS, static_cast<float>(inUse) / static_cast<float>(rows_)});
    }
    return true;
}

// Tells whether the rows changed place, and leaves exactly the requested number of rows in both
// lists.
bool WaterfallTexels::follow(const Grid& grid, uint64_t startMs, size_t rows)
{
    bool moved = false;
    if (!(grid == grid_)) {
        grid_ = grid;
        sources_.clear();
        indices_.clear();
        moved = true;
    } else if (startMs != startMs_) {
        // On one grid the starts differ by whole rows.
        const auto period = static_cast<uint64_t>(grid.rowPeriodMs);
        const bool later = startMs > startMs_;
        // On a period of 100, a start going from 1250 to 1550 is a shift of 3: the three oldest
        // rows drop off the front. A shift past all the kept rows leaves nothing to reuse.
        const uint64_t shift = (later ? startMs - startMs_ : startMs_ - startMs) / period;
        if (shift >= sources_.size()) {
            sources_.clear();
            indices_.clear();
        } else if (later) {
            sources_.erase(sources_.begin(), sources_.begin() + static_cast<std::ptrdiff_t>(shift));
            indices_.erase(indices_.begin(), indices_.begin() + static_cast<std::ptrdiff_t>(shift * grid.points));
        } else {
            // The window went back in time: rows of unknown source enter in front, with empty
            // texels, and the kept ones move up behind them.
            sources_.insert(sources_.begin(), shift, unknownRow);
            indices_.insert(indices_.begin(), shift * grid.points, uint8_t{0});
        }
        moved = true;
    }
    startMs_ = startMs;
    sources_.resize(rows, unknownRow);
    indices_.resize(rows * grid.points, 0);
    return moved;
}

bool WaterfallTexels::takeColours(const ColorMap& colours)
{
    const size_t bytes = 3 * static_cast<size_t>(waterfall::colourCount - 1);
    if (colourTable_.size() == bytes && std::equal(colourTable_.begin(), colourTable_.end(), colours.data()))
        return false;
    colourTable_.assign(colours.data(), colours.data() + bytes);
    // Index 0 is an empty texel; index k shows entry k - 1, opaque.
    for (uint32_t k = 1; k < waterfall::colourCount; ++k) {
        const uint8_t* rgb = colourTable_.data() + 3 * (k - 1);
        const uint8_t bytesOfWord[4] = {rgb[0], rgb[1], rgb[2], 255};
        // Copied byte by byte, so red comes first in memory whatever the machine's byte order, as
        // the RGBA texture format expects.
        std::memcpy(&words_[k], bytesOfWord, sizeof(uint32_t));
    }
    return true;
}

void WaterfallTexels::paintRecord(const SweepHistory& sweeps, size_t record, size_t row,
                                  const waterfall::Levels& levels)
{
    uint8_t* texels = indices_.data() + row * grid_.points;
    const float* level = sweeps.levels(record);
    // Records that share a row keep the strongest level at each point: indices 12 and 40 leave 40.
    // Points past the painted count stay 0, an empty texel.
    for (size_t i = 0; i < grid_.painted; ++i)
        texels[i] = std::max(texels[i], static_cast<uint8_t>(levels.index(level[i])));
}

// Rows are packed at the grid's point count without padding, the width paint() gives to upload().
// The staging buffer is shared by all textures, so each has to be uploaded before the next is
// coloured.
void WaterfallTexels::colour(size_t first, size_t rows)
{
    const size_t texels = rows * grid_.points;
    if (staging_.size() < texels)
        staging_.resize(texels);
    const uint8_t* index = indices_.data() + first * grid_.points;
    for (size_t j = 0; j < texels; ++j)
        staging_[j] = words_[index[j]];
}
