// Loads a navigation mesh from the fuzzer's bytes as its tile-cache file,
// without off-mesh connections, then asks it for a path and steps it once,
// so that every tile the loader accepted is used. (With a connection, a
// malformed tile still makes Detour read a null detail mesh while it links
// the connection: the input is kept in fuzz/crashes/ until that is guarded.)

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/AutoreleasePool.h"
#include "base/Vec3.h"
#include "navmesh/NavMesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kite::AutoreleasePool pool;
    kite::NavMesh* mesh = kite::NavMesh::createWithData(data, size, "");
    if (mesh) {
        std::vector<kite::Vec3> points;
        mesh->computePath(kite::Vec3(2, 0, 2), kite::Vec3(8, 0, 8), points);
        mesh->update(1.0f / 60.0f);
    }
    return 0;
}
