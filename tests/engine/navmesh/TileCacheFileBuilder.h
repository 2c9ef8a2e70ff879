#pragma once

// Builds the tile-cache file of a flat square floor with Recast's own
// tile-cache builder and the engine's compressor, in the file layout the
// navigation mesh loads: header, navigation-mesh parameters, tile-cache
// parameters, then (reference, size, data) tile records.

#include <cstdint>
#include <string>
#include <vector>

namespace kite::test {

// The floor spans (0, 0, 0) to (size, 0, size), one tile of 48 cells of
// 0.3; the walkable radius is 0.6, the obstacle capacity 128.
std::vector<unsigned char> buildFloorTileCacheFile(float size = 10.0f);

// Writes the bytes to the file, replacing it.
void writeFile(const std::string& path, const std::vector<unsigned char>& bytes);
void writeFile(const std::string& path, const std::string& text);

// A folder of its own under the build tree, made if missing.
std::string navigationTestFolder();

} // namespace kite::test
