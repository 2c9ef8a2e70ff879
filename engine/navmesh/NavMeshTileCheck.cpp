#include "navmesh/NavMeshTileCheck.h"

#include <DetourCommon.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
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

// In the layer's x-z grid: the side of ab that c lies on (0 on its line),
// whether p lies within ab's box, and whether segments ab and cd share a
// point.
int64_t turn(const unsigned char* a, const unsigned char* b, const unsigned char* c)
{
    return (int64_t{b[0]} - a[0]) * (int64_t{c[2]} - a[2]) - (int64_t{b[2]} - a[2]) * (int64_t{c[0]} - a[0]);
}

bool between(const unsigned char* a, const unsigned char* b, const unsigned char* p)
{
    return std::min(a[0], b[0]) <= p[0] && p[0] <= std::max(a[0], b[0]) && std::min(a[2], b[2]) <= p[2] &&
           p[2] <= std::max(a[2], b[2]);
}

bool segmentsMeet(const unsigned char* a, const unsigned char* b, const unsigned char* c, const unsigned char* d)
{
    const int64_t abc = turn(a, b, c), abd = turn(a, b, d), cda = turn(c, d, a), cdb = turn(c, d, b);
    if (((abc > 0 && abd < 0) || (abc < 0 && abd > 0)) && ((cda > 0 && cdb < 0) || (cda < 0 && cdb > 0))) {
        return true;
    }
    return (abc == 0 && between(a, b, c)) || (abd == 0 && between(a, b, d)) || (cda == 0 && between(c, d, a)) ||
           (cdb == 0 && between(c, d, b));
}

// An outline of three or more corners (4 bytes each: x, y, z, flags) whose
// edges meet only their two neighbours, at their shared corners. Shorter
// outlines are left out of the polygons and pass.
bool outlineIsSimple(const dtTileCacheContour& contour)
{
    const int n = contour.nverts;
    if (n < 3) {
        return true;
    }
    auto corner = [&](int i) { return contour.verts + 4 * (i % n); };
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            const bool neighbours = j == i + 1 || (i == 0 && j == n - 1);
            if (!neighbours && segmentsMeet(corner(i), corner(i + 1), corner(j), corner(j + 1))) {
                return false;
            }
        }
    }
    return true;
}

bool outlinesAreSimple(dtTileCacheLayer& layer, const dtTileCacheParams& params)
{
    // As the tile cache sets the climb of its region and outline builds.
    const int climb = static_cast<int>(std::clamp(params.walkableClimb / params.ch, 0.0f, 255.0f));
    dtTileCacheAlloc allocator;
    if (dtStatusFailed(dtBuildTileCacheRegions(&allocator, layer, climb))) {
        return false;
    }
    dtTileCacheContourSet* outlines = dtAllocTileCacheContourSet(&allocator);
    if (!outlines) {
        return false;
    }
    bool simple =
        dtStatusSucceed(dtBuildTileCacheContours(&allocator, layer, climb, params.maxSimplificationError, *outlines));
    for (int i = 0; simple && i < outlines->nconts; ++i) {
        simple = outlineIsSimple(outlines->conts[i]);
    }
    if (!outlines->conts) {
        // Counted but never allocated: the library's own free would read them.
        outlines->nconts = 0;
    }
    dtFreeTileCacheContourSet(&allocator, outlines);
    return simple;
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

TileCheck checkTile(dtTileCacheCompressor& compressor, const dtTileCacheParams& params, const unsigned char* data,
                    int size)
{
    if (size < dtAlign4(static_cast<int>(sizeof(dtTileCacheLayerHeader)))) {
        return TileCheck::UNBUILDABLE;
    }
    dtTileCacheLayerHeader header;
    std::memcpy(&header, data, sizeof header);
    if (header.magic != DT_TILECACHE_MAGIC || header.version != DT_TILECACHE_VERSION || header.width == 0 ||
        header.height == 0 || header.minx > header.maxx || header.maxx >= header.width || header.miny > header.maxy ||
        header.maxy >= header.height || !boundsWithinWorld(header)) {
        return TileCheck::UNBUILDABLE;
    }
    // The library decompresses in place of its argument without writing it.
    std::vector<unsigned char> copy(data, data + size);
    dtTileCacheAlloc allocator;
    dtTileCacheLayer* layer = nullptr;
    if (dtStatusFailed(dtDecompressTileCacheLayer(&allocator, &compressor, copy.data(), size, &layer))) {
        return TileCheck::NOT_DECOMPRESSIBLE;
    }
    const bool buildable = connectionsStayInside(*layer) && outlinesAreSimple(*layer, params);
    dtFreeTileCacheLayer(&allocator, layer);
    return buildable ? TileCheck::BUILDABLE : TileCheck::UNBUILDABLE;
}

} // namespace kite
