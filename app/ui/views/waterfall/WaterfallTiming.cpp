#include "ui/views/waterfall/WaterfallTiming.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace waterfall {

float layerPixelHeight(float contentHeight, float visibleHeight, float frameHeight)
{
    return std::ceil(contentHeight / visibleHeight * frameHeight);
}

Timing timing(float layerPixels, int64_t displayWindowMs)
{
    const double period =
        std::max(2.0 * static_cast<double>(displayWindowMs) / layerPixels, static_cast<double>(minimumRowPeriodMs));
    return {static_cast<int64_t>(std::trunc(period)), std::clamp(displayWindowMs, shortestSpanMs, longestSpanMs)};
}

Window window(int64_t displayTimeMs, int64_t displayWindowMs, int64_t historyStartMs, int64_t rowPeriodMs)
{
    const auto display = static_cast<uint64_t>(displayTimeMs);
    const auto history = static_cast<uint64_t>(historyStartMs);
    const auto period = static_cast<uint64_t>(rowPeriodMs);
    const uint64_t earliest = display - static_cast<uint64_t>(displayWindowMs);
    uint64_t start = history;
    if (earliest > history) {
        // A row also takes in the sweep just before it, and the views let
        // go of the sweeps before the window: the first row is the first
        // whole one a period after that edge, so that no sweep it holds is
        // let go while it is shown (which repainted the waterfall, and drew
        // a frame, for every sweep the moving window left behind).
        start = earliest + period;
        if (const uint64_t offset = (start - history) % period; offset != 0)
            start += period - offset;
    }
    // The times wrap as the grid did before a full window (a display time
    // within the window's length of 0 starts it below 0); a layer of a few
    // pixels, whose rows outlast half the window, has none complete.
    const auto span = static_cast<int64_t>(display - start);
    return {start, std::max<int64_t>(span, 0) / static_cast<int64_t>(period)};
}

uint32_t rowsPerTexture(int64_t configured)
{
    return configured < 1 ? fallbackRowsPerTexture : static_cast<uint32_t>(std::min<int64_t>(configured, UINT32_MAX));
}

uint32_t textureCount(uint32_t rows)
{
    const double needed = std::ceil(static_cast<double>(capacityTargetMs) / static_cast<double>(minimumRowPeriodMs));
    if (rows > needed)
        return 1;
    return std::min(static_cast<uint32_t>(std::ceil(needed / rows)), textureLimit);
}

uint32_t grownRows(uint32_t allocated, int64_t rows, uint32_t rowsPerTexture)
{
    if (rows < allocated || allocated >= rowsPerTexture)
        return allocated;
    const auto wanted = std::bit_ceil(static_cast<uint64_t>(std::max<int64_t>(rows, 0)) + 1);
    return static_cast<uint32_t>(std::min<uint64_t>(std::max<uint64_t>(wanted, initialTextureRows), rowsPerTexture));
}

Levels::Levels(float upper, float lower)
    : upper_(upper), lower_(lower), scale_(255.0f / (upper - lower)), offset_(-scale_ * lower)
{}

std::vector<Strip> strips(float width, float height, int64_t timeSpanMs, int64_t rowPeriodMs,
                          std::span<const uint32_t> textureRows, std::span<const Extent> extents)
{
    if (timeSpanMs <= 0 || rowPeriodMs <= 0)
        return {};
    std::vector<Strip> placed(extents.size());
    const double rows = static_cast<double>(timeSpanMs) / static_cast<double>(rowPeriodMs);
    const auto textureWide = static_cast<float>(textureWidth);
    double y = 0.0;
    for (size_t i = extents.size(); i-- > 0;) {
        const Extent& e = extents[i];
        // An unused texture (maxS 0) is squeezed to nothing rather than
        // stretched infinitely.
        placed[i] = {e.maxS * 0.5f,
                     1.0f - e.maxT,
                     width * 0.5f,
                     static_cast<float>(height - y),
                     e.maxS > 0.0f ? width / (textureWide * e.maxS) : 0.0f,
                     static_cast<float>(-height / rows)};
        y += height * e.maxT * static_cast<float>(textureRows[i]) / rows;
    }
    return placed;
}

} // namespace waterfall
