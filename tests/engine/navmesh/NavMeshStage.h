#pragma once

// A navigation mesh over the built floor, loaded from files the stage
// writes, for the tests of loading, paths, agents and drawing.

#include "TileCacheFileBuilder.h"

#include "base/AutoreleasePool.h"
#include "navmesh/NavMesh.h"

#include <string>
#include <vector>

namespace kite::test {

struct NavMeshFiles {
    NavMeshFiles(const std::string& name, const std::vector<unsigned char>& tiles, const std::string& geometry)
        : tilePath(navigationTestFolder() + "/" + name + ".bin"),
          geometryPath(navigationTestFolder() + "/" + name + ".gset")
    {
        writeFile(tilePath, tiles);
        writeFile(geometryPath, geometry);
    }

    std::string tilePath;
    std::string geometryPath;
};

// The geometry set of the floor: one two-way connection across it.
inline const char* floorGeometry() { return "f floor.obj\r\n  c 1 0 1  9 0 9 0.5 1 0 1\n# nothing else\n"; }

} // namespace kite::test
