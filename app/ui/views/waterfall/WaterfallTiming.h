#pragma once

#include <cstdint>
#include <span>
#include <vector>

// The time arithmetic of the waterfall: how long one texture row lasts,
// which rows a display window covers, how the textures' strips stack on
// the layer, and which colour index a level takes.
namespace waterfall {

constexpr int32_t textureWidth = 1024;
constexpr int64_t minimumRowPeriodMs = 50;
constexpr uint32_t textureLimit = 8;
constexpr uint32_t fallbackRowsPerTexture = 2048;
// A texture starts this tall and doubles as rows arrive.
constexpr uint32_t initialTextureRows = 64;
// Three hours of rows at the shortest period.
constexpr int64_t capacityTargetMs = 10'800'000;
constexpr int64_t shortestSpanMs = 60'000;
constexpr int64_t longestSpanMs = 10'800'000;
constexpr unsigned colourCount = 256;

// The layer's height in window pixels: its content height scaled from the
// visible size to the frame size, rounded up.
float layerPixelHeight(float contentHeight, float visibleHeight, float frameHeight);

struct Timing {
    int64_t rowPeriodMs;
    int64_t timeSpanMs; // the display window clamped to 60 s ... 3 h
};
// One row covers two window pixels of the display window, never less than
// the minimum period.
Timing timing(float layerPixels, int64_t displayWindowMs);

struct Window {
    uint64_t startMs; // on the row grid anchored at the history start
    int64_t rows;     // complete rows between the start and the display time
};
// The history's start while it is shorter than the display window; then
// the first grid row beginning at least a period after the window's edge.
Window window(int64_t displayTimeMs, int64_t displayWindowMs, int64_t historyStartMs, int64_t rowPeriodMs);

// Textures of rowsPerTexture rows that hold the capacity target, at most
// textureLimit; a configured height below 1 means the fallback height.
uint32_t rowsPerTexture(int64_t configured);
uint32_t textureCount(uint32_t rowsPerTexture);
// The height a texture of `allocated` rows grows to for an upload of
// `rows`: itself while it keeps a row above them (so filtering at the top
// edge reads an empty row, as in a texture of full height), otherwise the
// next power of two above them, at most rowsPerTexture.
uint32_t grownRows(uint32_t allocated, int64_t rows, uint32_t rowsPerTexture);

// Colour index of a level between the lower and upper thresholds: 0 for
// levels below the lower one (and not a number) and for those that compute
// to 0, 255 from the upper one on. Textures show index k as colour entry
// k - 1 (0 is an empty texel); peak markers show entry k itself.
class Levels {
public:
    Levels(float upper, float lower);
    uint32_t index(float level) const
    {
        if (!(level >= lower_))
            return 0;
        return level >= upper_ ? 255u : static_cast<uint32_t>(level * scale_ + offset_);
    }
    float scale() const { return scale_; }
    float upper() const { return upper_; }
    float lower() const { return lower_; }

private:
    float upper_;
    float lower_;
    float scale_;
    float offset_;
};

// How far a texture is used, in texture coordinates.
struct Extent {
    float maxS = 1.0f;
    float maxT = 1.0f;
};

// Where a texture's sprite goes: the used columns stretched across the
// layer, each row layerHeight / rows points tall, mirrored so that row 0
// is at the bottom of its strip, the strips stacked from the top edge down
// with the last texture (the newest rows) at the top.
struct Strip {
    float anchorX, anchorY;
    float x, y;
    float scaleX, scaleY;
};
// textureRows holds each texture's height in texels (its sprite is that
// tall), one per extent; nothing is laid out before the first rebuild (a
// time span of 0).
std::vector<Strip> strips(float width, float height, int64_t timeSpanMs, int64_t rowPeriodMs,
                          std::span<const uint32_t> textureRows, std::span<const Extent> extents);

} // namespace waterfall
