#pragma once

#include "state/SweepHistory.h"
#include "ui/views/waterfall/WaterfallTiming.h"

#include <cstddef>
#include <cstdint>

// Which waterfall row each record of a band's history paints, and which
// rows are filled as copies of a record. One record cursor runs from the
// oldest record through the textures in turn: a record before a texture's
// first row is passed over, one past its last row moves the cursor on to
// the next texture, and a record that opens a row above the last one
// written fills the rows between them with a copy of itself when the gap
// is short of the limit.
namespace waterfall {

struct RowWalk {
    const SweepHistory* sweeps = nullptr;
    uint64_t startMs = 0; // the first texture's first row
    int64_t rowPeriodMs = minimumRowPeriodMs;
    double gapLimitMs = 0.0;
    uint32_t rowsPerTexture = 0;
    uint32_t textures = 0;
};

// paint(record, texture, row) for each record in history order, after
// fill(record, texture, firstRow, endRow) for the rows it fills; rows count
// from each texture's start.
template <typename Paint, typename Fill>
void walkRows(const RowWalk& walk, Paint paint, Fill fill)
{
    const SweepHistory& sweeps = *walk.sweeps;
    const auto perTexture = static_cast<int64_t>(walk.rowsPerTexture);
    uint32_t texture = 0;
    auto sliceStart = static_cast<int64_t>(walk.startMs);
    int64_t last = -1;
    for (size_t record = 0; record < sweeps.size(); ++record) {
        int64_t row = (sweeps.timeMs(record) - sliceStart) / walk.rowPeriodMs;
        while (row >= perTexture) {
            if (++texture == walk.textures)
                return;
            sliceStart += perTexture * walk.rowPeriodMs;
            last = -1;
            row = (sweeps.timeMs(record) - sliceStart) / walk.rowPeriodMs;
        }
        if (row < 0)
            continue;
        if (row > last) {
            if (static_cast<double>(row - last) * static_cast<double>(walk.rowPeriodMs) <= walk.gapLimitMs &&
                row > last + 1)
                fill(record, texture, last + 1, row);
            last = row;
        }
        paint(record, texture, row);
    }
}

} // namespace waterfall
