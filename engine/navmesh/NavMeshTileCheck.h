#pragma once

// Whether a tile read from a tile-cache file can be built: the library's
// builder trusts a layer's header and its neighbour connections, and reads
// past the layer's grid where they disagree with it; its queries trust the
// coordinates the header places the tile at. Private to the engine.

struct dtTileCacheCompressor;
struct dtTileCacheParams;

namespace kite {

// Detour measures squared distances in single precision and, when every
// square of a closest-point search is NaN or infinite, reads a null edge:
// the positions and sizes of a tile-cache file stay finite and this close
// to the origin, so that no square of a tile's coordinates overflows.
constexpr float kNavMeshWorldLimit = 1e9f;
bool isWithinNavMeshWorld(float value);

enum class TileCheck {
    BUILDABLE,
    // Damaged: the tile is left out of the mesh.
    UNBUILDABLE,
    // Its layer does not decompress with the tile cache's compressor, as a
    // tile packed by another one.
    NOT_DECOMPRESSIBLE,
};

// A layer header that fits the data, bounds within the world, a layer that
// decompresses, a usable area inside the grid, no connection leading off
// the grid, and region outlines that neither cross nor touch themselves.
// The library's polygon builder triangulates each outline and, where that
// fails, goes on with the failed triangles and reads far outside its own
// arrays: the outlines are built here as the tile cache would build them,
// with the cache's parameters.
TileCheck checkTile(dtTileCacheCompressor& compressor, const dtTileCacheParams& params, const unsigned char* data,
                    int size);

} // namespace kite
