/*
 * Builds a one-tile Detour tile cache of a flat floor in memory and writes test files to disk. Two
 * triangles pass through Recast in a fixed order, rasterise, compact, erode and split into layers,
 * each stage reading the one before. The layers are then compressed and appended as records behind
 * the parameters. The same constants feed the Recast build and the stored parameters, so both
 * describe one grid and one agent.
 */
#include "TileCacheFileBuilder.h"
#include "../../support/TempFolder.h"

#include "navmesh/NavMeshTileCacheHooks.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>
#include <Recast.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

namespace kite::test {

namespace {

constexpr float kCellSize = 0.3f;
constexpr float kCellHeight = 0.2f;
constexpr int kTileCells = 48;
constexpr float kAgentHeight = 2.0f;
constexpr float kAgentRadius = 0.6f;
constexpr float kAgentClimb = 0.9f;
constexpr float kSimplification = 1.3f;
constexpr int kMaxLayers = 4;
constexpr int kMaxObstacles = 128;

// Copies the object's raw bytes in the machine's own byte order, so T must be trivially copyable
// and hold no pointers.
template <typename T>
void append(std::vector<unsigned char>& out, const T& value)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof value);
}

} // namespace

std::vector<unsigned char> buildFloorTileCacheFile(float size)
{
    const float verts[] = {0, 0, 0, size, 0, 0, size, 0, size, 0, 0, size};
    // The winding makes both normals point up: for the first, (size, 0, size) x (size, 0, 0) gives
    // +y. Wound the other way, the triangles would stay at area 0, unwalkable.
    const int tris[] = {0, 2, 1, 0, 3, 2};
    unsigned char areas[2] = {0, 0};
    rcContext context(false);
    rcMarkWalkableTriangles(&context, 45.0f, verts, 4, tris, 2, areas);

    // Recast counts in cells. Height 2.0 / 0.2 = 10 and radius 0.6 / 0.3 = 2 round up to keep the
    // clearance; climb 0.9 / 0.2 = 4.5 rounds down to 4 so no higher step passes.
    const int walkableHeight = static_cast<int>(std::ceil(kAgentHeight / kCellHeight));
    const int walkableClimb = static_cast<int>(std::floor(kAgentClimb / kCellHeight));
    const int walkableRadius = static_cast<int>(std::ceil(kAgentRadius / kCellSize));
    // The border is 2 + 3 = 5 cells a side, so the grid has 58 and spans -1.5 to 15.9. Erosion
    // also eats in from the grid's edge, and the border keeps that outside the tile.
    const int border = walkableRadius + 3;
    const int cells = kTileCells + border * 2;
    const float tileWidth = kTileCells * kCellSize;
    const float origin[3] = {0, 0, 0};
    const float bmin[3] = {-border * kCellSize, -1.0f, -border * kCellSize};
    const float bmax[3] = {tileWidth + border * kCellSize, 1.0f, tileWidth + border * kCellSize};

    rcHeightfield* solid = rcAllocHeightfield();
    rcCompactHeightfield* compact = rcAllocCompactHeightfield();
    rcHeightfieldLayerSet* layers = rcAllocHeightfieldLayerSet();
    EXPECT_TRUE(rcCreateHeightfield(&context, *solid, cells, cells, bmin, bmax, kCellSize, kCellHeight));
    EXPECT_TRUE(rcRasterizeTriangles(&context, verts, 4, tris, areas, 2, *solid, walkableClimb));
    EXPECT_TRUE(rcBuildCompactHeightfield(&context, walkableHeight, walkableClimb, *solid, *compact));
    // Must come before the layers are built, as they copy the areas it leaves.
    EXPECT_TRUE(rcErodeWalkableArea(&context, walkableRadius, *compact));
    EXPECT_TRUE(rcBuildHeightfieldLayers(&context, *compact, border, walkableHeight, *layers));

    dtTileCacheParams cacheParams{};
    dtVcopy(cacheParams.orig, origin);
    cacheParams.cs = kCellSize;
    cacheParams.ch = kCellHeight;
    cacheParams.width = kTileCells;
    cacheParams.height = kTileCells;
    cacheParams.walkableHeight = kAgentHeight;
    cacheParams.walkableRadius = kAgentRadius;
    cacheParams.walkableClimb = kAgentClimb;
    cacheParams.maxSimplificationError = kSimplification;
    cacheParams.maxTiles = kMaxLayers;
    cacheParams.maxObstacles = kMaxObstacles;
    dtNavMeshParams meshParams{};
    dtVcopy(meshParams.orig, origin);
    meshParams.tileWidth = tileWidth;
    meshParams.tileHeight = tileWidth;
    meshParams.maxTiles = kMaxLayers;
    // The 4 tiles take 2 bits and the polygons 14, which leaves 16 of a 32-bit Detour reference
    // for the salt.
    meshParams.maxPolys = 1 << 14;

    std::vector<unsigned char> file;
    append(file, int32_t{0x54534554});
    append(file, int32_t{1});
    append(file, int32_t{layers->nlayers});
    append(file, meshParams);
    append(file, cacheParams);
    LZ4TileCompressor compressor;
    for (int i = 0; i < layers->nlayers; ++i) {
        const rcHeightfieldLayer& layer = layers->layers[i];
        dtTileCacheLayerHeader header{};
        header.magic = DT_TILECACHE_MAGIC;
        header.version = DT_TILECACHE_VERSION;
        // The tile's x and y stay 0, so this index alone tells layers apart.
        header.tlayer = i;
        dtVcopy(header.bmin, layer.bmin);
        dtVcopy(header.bmax, layer.bmax);
        header.width = static_cast<unsigned char>(layer.width);
        header.height = static_cast<unsigned char>(layer.height);
        header.minx = static_cast<unsigned char>(layer.minx);
        header.maxx = static_cast<unsigned char>(layer.maxx);
        header.miny = static_cast<unsigned char>(layer.miny);
        header.maxy = static_cast<unsigned char>(layer.maxy);
        header.hmin = static_cast<unsigned short>(layer.hmin);
        header.hmax = static_cast<unsigned short>(layer.hmax);
        unsigned char* data = nullptr;
        int dataSize = 0;
        EXPECT_TRUE(dtStatusSucceed(
            dtBuildTileCacheLayer(&compressor, &header, layer.heights, layer.areas, layer.cons, &data, &dataSize)));
        // References start at 1 because Detour takes 0 for no tile.
        append(file, int32_t{i + 1});
        append(file, int32_t{dataSize});
        file.insert(file.end(), data, data + dataSize);
        // Detour allocated this buffer, so it goes back through dtFree once its bytes are copied.
        dtFree(data);
    }
    rcFreeHeightfieldLayerSet(layers);
    rcFreeCompactHeightfield(compact);
    rcFreeHeightField(solid);
    return file;
}

// Binary mode keeps newline bytes untranslated. The folder must already exist, since the stream
// makes none.
void writeFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void writeFile(const std::string& path, const std::string& text)
{
    writeFile(path, std::vector<unsigned char>(text.begin(), text.end()));
}

std::string navigationTestFolder()
{
    // One folder per process: CTest runs the tests of one program at once in
    // separate processes, and they write files of the same names.
    static const TempFolder folder;
    return folder.path();
}

} // namespace kite::test
