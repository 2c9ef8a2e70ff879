#include "navmesh/NavMeshTileCheck.h"

#include <DetourCommon.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace kite {

namespace {

// The library's neighbour directions: -x, +z, +x, -z.
constexpr int kOffsetX[4] = {-1, 0, 1, 0};
constexpr int kOffsetY[4] = {0, 1, 0, -1};

bool connectionsStayInside(const dtTileCacheLayer& layer)
{
    const int width = layer.header->width;
    const int height = layer.header->height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned char connections = layer.cons[x + y * width] & 0xF;
            for (int dir = 0; dir < 4; ++dir) {
                const int nx = x + kOffsetX[dir];
                const int ny = y + kOffsetY[dir];
                if ((connections & (1 << dir)) && (nx < 0 || ny < 0 || nx >= width || ny >= height)) {
                    return false;
                }
            }
        }
    }
    return true;
}

bool boundsWithinWorld(const dtTileCacheLayerHeader& header)
{
    return std::all_of(header.bmin, header.bmin + 3, isWithinNavMeshWorld) &&
           std::all_of(header.bmax, header.bmax + 3, isWithinNavMeshWorld);
}

} // namespace

bool isWithinNavMeshWorld(float value)
{
    return std::isfinite(value) && std::fabs(value) <= kNavMeshWorldLimit;
}

bool isBuildableTile(dtTileCacheCompressor& compressor, const unsigned char* data, int size)
{
    if (size < dtAlign4(static_cast<int>(sizeof(dtTileCacheLayerHeader)))) {
        return false;
    }
    dtTileCacheLayerHeader header;
    std::memcpy(&header, data, sizeof header);
    if (header.magic != DT_TILECACHE_MAGIC || header.version != DT_TILECACHE_VERSION || header.width == 0 ||
        header.height == 0 || header.minx > header.maxx || header.maxx >= header.width ||
        header.miny > header.maxy || header.maxy >= header.height || !boundsWithinWorld(header)) {
        return false;
    }
    // The library decompresses in place of its argument without writing it.
    std::vector<unsigned char> copy(data, data + size);
    dtTileCacheAlloc allocator;
    dtTileCacheLayer* layer = nullptr;
    if (dtStatusFailed(dtDecompressTileCacheLayer(&allocator, &compressor, copy.data(), size, &layer))) {
        return false;
    }
    const bool inside = connectionsStayInside(*layer);
    dtFreeTileCacheLayer(&allocator, layer);
    return inside;
}

} // namespace kite
