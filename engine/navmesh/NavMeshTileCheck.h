#pragma once

// Whether a tile read from a tile-cache file can be built: the library's
// builder trusts a layer's header and its neighbour connections, and reads
// past the layer's grid where they disagree with it; its queries trust the
// coordinates the header places the tile at. Private to the engine.

struct dtTileCacheCompressor;

namespace kite {

// Detour measures squared distances in single precision and, when every
// square of a closest-point search is NaN or infinite, reads a null edge:
// the positions and sizes of a tile-cache file stay finite and this close
// to the origin, so that no square of a tile's coordinates overflows.
constexpr float kNavMeshWorldLimit = 1e9f;
bool isWithinNavMeshWorld(float value);

// A layer header that fits the data, bounds within the world, a usable area
// inside the grid, and no connection leading off the grid.
bool isBuildableTile(dtTileCacheCompressor& compressor, const unsigned char* data, int size);

} // namespace kite
