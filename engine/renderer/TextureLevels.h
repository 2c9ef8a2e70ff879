#pragma once

// The mipmap levels of a texture container's payload, largest first, each
// level half the size of the one before (never below 1 × 1).

#include <cstddef>
#include <functional>

namespace kite {

struct TextureLevel {
    size_t offset; // from the start of the payload
    size_t size;
    int width;
    int height;
};

struct TextureLevelSize {
    size_t bytes;  // what the level occupies in the payload
    size_t needed; // what it must hold at least to be read whole
};

constexpr int kMaxTextureLevels = 16;

// Lays out up to `maxLevels` (at most 16) levels in `available` bytes, `gap`
// bytes apart. A level's size is cut to the bytes that remain; the walk ends
// at the payload's end or at the first level that would be cut below what it
// needs. Returns the number of levels laid out.
int walkTextureLevels(int width, int height, int maxLevels, size_t available, size_t gap,
                      const std::function<TextureLevelSize(int width, int height)>& sizeOf,
                      TextureLevel levels[kMaxTextureLevels]);

} // namespace kite
