/*
 * Supplies what a Detour tile cache calls back for while it builds tiles: scratch memory, LZ4
 * compression and a last pass over each tile's polygons. Scratch blocks live until the next reset
 * or resize, which also returns the heap blocks.
 */
#include "navmesh/NavMeshTileCacheHooks.h"

#include "navmesh/NavMeshGeometry.h"

#include <DetourAlloc.h>
#include <DetourNavMeshBuilder.h>
#include <lz4.h>

#include <algorithm>
#include <climits>

namespace kite {

namespace {

constexpr unsigned char kWalkableArea = 63;
constexpr unsigned short kWalkFlags = 1;

} // namespace

LinearAllocator::LinearAllocator(std::size_t capacity)
{
    resize(capacity);
}

LinearAllocator::~LinearAllocator()
{
    freeOverflow();
    dtFree(_buffer);
}

void LinearAllocator::resize(std::size_t capacity)
{
    freeOverflow();
    dtFree(_buffer);
    _buffer = static_cast<unsigned char*>(dtAlloc(static_cast<unsigned int>(capacity), DT_ALLOC_PERM));
    // With no buffer the capacity is 0 and alloc takes everything from the heap.
    _capacity = _buffer ? capacity : 0;
    _top = 0;
}

void LinearAllocator::reset()
{
    // Measured before both counters are cleared: 900 bytes from the buffer and 300 from the heap
    // count as 1200.
    _high = std::max(_high, _top + _overflowBytes);
    freeOverflow();
    _top = 0;
}

void* LinearAllocator::alloc(const size_t size)
{
    // _top never exceeds _capacity, so the subtraction cannot wrap, as _top + size could. After a
    // request too large for the rest, a smaller one may still fit here.
    if (_buffer && size <= _capacity - _top) {
        unsigned char* memory = _buffer + _top;
        _top += size;
        return memory;
    }
    // The cast below would cut a larger size down and return too small a block.
    if (size > UINT_MAX) {
        return nullptr;
    }
    void* block = dtAlloc(static_cast<unsigned int>(size), DT_ALLOC_TEMP);
    if (block) {
        _overflow.push_back(block);
        _overflowBytes += size;
    }
    return block;
}

void LinearAllocator::freeOverflow()
{
    for (void* block : _overflow) {
        dtFree(block);
    }
    _overflow.clear();
    _overflowBytes = 0;
}

int LZ4TileCompressor::maxCompressedSize(const int bufferSize)
{
    return LZ4_compressBound(bufferSize);
}

dtStatus LZ4TileCompressor::compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                                     const int maxCompressedSize, int* compressedSize)
{
    const int size = LZ4_compress_default(reinterpret_cast<const char*>(buffer), reinterpret_cast<char*>(compressed),
                                          bufferSize, maxCompressedSize);
    // LZ4 returns 0 when the result does not fit in maxCompressedSize.
    if (size <= 0) {
        return DT_FAILURE;
    }
    *compressedSize = size;
    return DT_SUCCESS;
}

dtStatus LZ4TileCompressor::decompress(const unsigned char* compressed, const int compressedSize, unsigned char* buffer,
                                       const int maxBufferSize, int* bufferSize)
{
    const int size = LZ4_decompress_safe(reinterpret_cast<const char*>(compressed), reinterpret_cast<char*>(buffer),
                                         compressedSize, maxBufferSize);
    *bufferSize = size;
    return size < 0 ? DT_FAILURE : DT_SUCCESS;
}

void MeshProcess::process(dtNavMeshCreateParams* params, unsigned char* polyAreas, unsigned short* polyFlags)
{
    for (int i = 0; i < params->polyCount; ++i) {
        // Runs before the test for 0, so that converted polygons get the walk flag too; other
        // areas keep their area and flags.
        if (polyAreas[i] == kWalkableArea) {
            polyAreas[i] = 0;
        }
        if (polyAreas[i] == 0) {
            polyFlags[i] = kWalkFlags;
        }
    }
    // Only pointers are handed over, so the connection arrays must outlive the tile's build.
    params->offMeshConVerts = _connections->endPoints;
    params->offMeshConRad = _connections->radii;
    params->offMeshConFlags = _connections->flags;
    params->offMeshConAreas = _connections->areas;
    params->offMeshConDir = _connections->directions;
    params->offMeshConUserID = _connections->userIds;
    params->offMeshConCount = _connections->count;
}

} // namespace kite
