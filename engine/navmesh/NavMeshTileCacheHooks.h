#pragma once

// The three objects a Detour tile cache calls back into: its scratch
// memory, its tile compressor and its per-tile polygon processing. Private
// to the engine (Recast's headers are).

#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>

#include <cstddef>
#include <vector>

namespace kite {

struct NavMeshOffMeshConnections;

// Bump allocation from one buffer, emptied by every reset. A request the
// buffer has no room left for comes from the heap and is given back at the
// next reset: Detour's tile builder counts a tile's contours before it asks
// for their array and frees them by that count when the array is refused,
// so a refusal crashed the build of any tile needing more than the buffer
// (a damaged or a large one). Null only when the heap is out of memory.
class LinearAllocator : public dtTileCacheAlloc {
public:
    explicit LinearAllocator(std::size_t capacity);
    ~LinearAllocator() override;
    LinearAllocator(const LinearAllocator&) = delete;
    LinearAllocator& operator=(const LinearAllocator&) = delete;

    void reset() override;
    // Nothing aligned.
    void* alloc(const size_t size) override;
    void free(void*) override {}
    // A new, empty buffer of that capacity.
    void resize(std::size_t capacity);

    // The most bytes handed out between two resets, from the buffer and
    // from the heap.
    std::size_t getHighWaterMark() const { return _high; }
    // Bytes handed out from the heap since the last reset.
    std::size_t getOverflowBytes() const { return _overflowBytes; }

private:
    void freeOverflow();

    unsigned char* _buffer = nullptr;
    std::size_t _capacity = 0;
    std::size_t _top = 0;
    std::size_t _high = 0;
    std::vector<void*> _overflow;
    std::size_t _overflowBytes = 0;
};

// LZ4 block compression of the tiles. Tile-cache files compressed with
// FastLZ do not load: their tiles fail to decompress.
class LZ4TileCompressor : public dtTileCacheCompressor {
public:
    // LZ4_compressBound: LZ4's worst case, which n x 1.05 is below.
    int maxCompressedSize(const int bufferSize) override;
    dtStatus compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                      const int maxCompressedSize, int* compressedSize) override;
    dtStatus decompress(const unsigned char* compressed, const int compressedSize, unsigned char* buffer,
                        const int maxBufferSize, int* bufferSize) override;
};

// Walkable areas become area 0 with flags 1, and every tile gets the
// geometry set's off-mesh connections.
class MeshProcess : public dtTileCacheMeshProcess {
public:
    explicit MeshProcess(const NavMeshOffMeshConnections* connections) : _connections(connections) {}

    void process(struct dtNavMeshCreateParams* params, unsigned char* polyAreas, unsigned short* polyFlags) override;

private:
    const NavMeshOffMeshConnections* _connections;
};

} // namespace kite
