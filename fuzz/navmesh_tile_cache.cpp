// Loads a navigation mesh from the fuzzer's bytes as its tile-cache file,
// with a geometry set of one off-mesh connection, then asks it for a path
// and steps it once, so that every tile the loader accepted is used.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/AutoreleasePool.h"
#include "base/Vec3.h"
#include "navmesh/NavMesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kite::AutoreleasePool pool;
    kite::NavMesh* mesh = kite::NavMesh::createWithData(data, size, "c 1 0 1  9 0 9 0.5 1 0 1\n");
    if (mesh) {
        std::vector<kite::Vec3> points;
        mesh->computePath(kite::Vec3(2, 0, 2), kite::Vec3(8, 0, 8), points);
        mesh->update(1.0f / 60.0f);
    }
    return 0;
}
