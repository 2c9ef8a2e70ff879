/*
 * Places mipmap levels one after another in a payload, halving width and height each time and
 * asking the callback how many bytes each level takes.
 */
#include "renderer/TextureLevels.h"

#include <algorithm>

namespace kite {

int walkTextureLevels(int width, int height, int maxLevels, size_t available, size_t gap,
                      const std::function<TextureLevelSize(int width, int height)>& sizeOf,
                      TextureLevel levels[kMaxTextureLevels])
{
    size_t offset = 0;
    int count = 0;
    for (; count < std::min(maxLevels, kMaxTextureLevels) && offset < available; ++count) {
        if (count > 0) {
            // Keeps offset below available, so the subtraction never wraps; with 8 bytes left and
            // a gap of 8, no level follows.
            if (gap >= available - offset) {
                break;
            }
            offset += gap;
        }
        const TextureLevelSize size = sizeOf(width, height);
        const size_t bytes = std::min(size.bytes, available - offset);
        if (bytes < size.needed) {
            break;
        }
        levels[count] = TextureLevel{offset, bytes, width, height};
        offset += bytes;
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
    }
    return count;
}

} // namespace kite
