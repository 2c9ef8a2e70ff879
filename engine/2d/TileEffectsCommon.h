#pragma once

#include "base/Types.h"
#include "base/Vec2.h"

#include <cstdint>

namespace kite::detail {

// Calls visit(pos) for every tile of the grid size, x outer, y inner.
template <typename Visit>
void forEachTile(const Size& gridSize, Visit&& visit)
{
    const auto columns = static_cast<uint32_t>(gridSize.width);
    const auto rows = static_cast<uint32_t>(gridSize.height);
    for (uint32_t x = 0; x < columns; ++x) {
        for (uint32_t y = 0; y < rows; ++y) {
            visit(Vec2(static_cast<float>(x), static_cast<float>(y)));
        }
    }
}

} // namespace kite::detail
