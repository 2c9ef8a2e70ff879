/*
 * Creates command buffers on request and holds a reference to its device for its whole life.
 */
#include "metal/CommandQueue.h"

#include "metal/CommandBuffer.h"
#include "metal/Device.h"

#include <new>

namespace mtl {

CommandQueue::CommandQueue(Device* device) : _device(device)
{
    _device->retain();
}

CommandQueue::~CommandQueue()
{
    _device->release();
}

CommandBuffer* CommandQueue::commandBuffer()
{
    return new (std::nothrow) CommandBuffer(this);
}

} // namespace mtl
