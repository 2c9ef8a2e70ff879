/*
 * Keeps CPU-written data in shared Metal buffers: one for a static buffer, a ring for a dynamic
 * one. Both update methods go through write, which first lets advanceForFrame pick the ring member
 * and then copies. The mark that stops a second move in the same frame is cleared through a list
 * of the live dynamic buffers.
 */
#include "renderer/backend/metal/BufferMTL.h"

#include "metal/Buffer.h"
#include "metal/Device.h"
#include "metal/Enums.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace kite::backend {

namespace {

// Holds plain pointers: the constructor adds a dynamic buffer and the destructor takes it out, so
// resetAllFrameMarks does not meet a destroyed one.
std::vector<BufferMTL*>& dynamicBuffers()
{
    static std::vector<BufferMTL*> buffers;
    return buffers;
}

} // namespace

BufferMTL::BufferMTL(::mtl::Device* device, std::size_t size, BufferType type, BufferUsage usage)
    : Buffer(size, type, usage), _dynamic(usage == BufferUsage::DYNAMIC)
{
    if (!_dynamic) {
        _mtlBuffer = device->newBufferWithLength(size, ::mtl::ResourceStorageModeShared);
        return;
    }
    for (::mtl::Buffer*& member : _ring) {
        member = device->newBufferWithLength(size, ::mtl::ResourceStorageModeShared);
    }
    // For a dynamic buffer this only aliases a ring member, so the destructor releases the ring
    // and not this pointer as well.
    _mtlBuffer = _ring[0];
    dynamicBuffers().push_back(this);
}

BufferMTL::~BufferMTL()
{
    if (!_dynamic) {
        if (_mtlBuffer) {
            _mtlBuffer->release();
        }
        return;
    }
    for (::mtl::Buffer* member : _ring) {
        if (member) {
            member->release();
        }
    }
    std::vector<BufferMTL*>& buffers = dynamicBuffers();
    if (auto it = std::find(buffers.begin(), buffers.end(), this); it != buffers.end()) {
        buffers.erase(it);
    }
}

void BufferMTL::advanceForFrame()
{
    if (!_dynamic || _frameMarked) {
        return;
    }
    // The index runs 0, 1, 2, 0; the mark set below keeps later updates of the frame in the same
    // member.
    _ringIndex = (_ringIndex + 1) % kRingSize;
    _mtlBuffer = _ring[static_cast<size_t>(_ringIndex)];
    _frameMarked = true;
}

void BufferMTL::resetAllFrameMarks()
{
    for (BufferMTL* buffer : dynamicBuffers()) {
        buffer->clearFrameMark();
    }
}

void BufferMTL::write(const void* data, std::size_t offset, std::size_t size)
{
    advanceForFrame();
    // Callers stay inside the buffer; a range past its end is cut, never
    // written beyond the storage.
    if (!_mtlBuffer || !data || offset >= _mtlBuffer->length()) {
        return;
    }
    // In a buffer of 100 bytes, offset 90 and size 20 copy 10 bytes.
    const size_t count = std::min<size_t>(size, _mtlBuffer->length() - offset);
    std::memmove(static_cast<unsigned char*>(_mtlBuffer->contents()) + offset, data, count);
}

void BufferMTL::updateData(const void* data, std::size_t size)
{
    write(data, 0, size);
}

void BufferMTL::updateSubData(const void* data, std::size_t offset, std::size_t size)
{
    write(data, offset, size);
}

} // namespace kite::backend
