#pragma once

// Whether a tile read from a tile-cache file can be built: the library's
// builder trusts a layer's header and its neighbour connections, and reads
// past the layer's grid where they disagree with it. Private to the engine.

struct dtTileCacheCompressor;

namespace kite {

// A layer header that fits the data, a usable area inside the grid, and no
// connection leading off the grid.
bool isBuildableTile(dtTileCacheCompressor& compressor, const unsigned char* data, int size);

} // namespace kite
