/*
 * Manages the vertex and index buffers of a custom draw and the range to be drawn. A buffer is
 * either created from the device or shared through a setter; in both cases the command holds a
 * reference until it is replaced or the command is destroyed. Without a device the create calls
 * leave the buffer null and the updates do nothing.
 */
#include "renderer/CustomCommand.h"

#include "base/RefHolding.h"
#include "renderer/backend/Buffer.h"
#include "renderer/backend/Device.h"

namespace kite {

namespace {

std::size_t indexSizeOf(backend::IndexFormat format)
{
    return format == backend::IndexFormat::UINT32 ? 4 : 2;
}

backend::Buffer* newDeviceBuffer(std::size_t size, backend::BufferType type, backend::BufferUsage usage)
{
    backend::Device* device = backend::Device::getInstance();
    return device ? device->newBuffer(size, type, usage) : nullptr;
}

} // namespace

CustomCommand::~CustomCommand()
{
    releaseAndClear(_vertexBuffer);
    releaseAndClear(_indexBuffer);
}

void CustomCommand::init(float globalOrder, const BlendFunc& blendFunc)
{
    _globalOrder = globalOrder;
    setBlending(blendFunc);
}

void CustomCommand::createVertexBuffer(std::size_t vertexSize, std::size_t capacity, backend::BufferUsage usage)
{
    releaseAndClear(_vertexBuffer);
    // Capacity and draw count are set even when no buffer can be made, so they do not prove that
    // one exists. The draw start keeps its earlier value.
    _vertexCapacity = capacity;
    _vertexDrawCount = capacity;
    _vertexBuffer = newDeviceBuffer(vertexSize * capacity, backend::BufferType::VERTEX, usage);
}

void CustomCommand::createIndexBuffer(backend::IndexFormat format, std::size_t capacity, backend::BufferUsage usage)
{
    releaseAndClear(_indexBuffer);
    _indexFormat = format;
    // The index size must be known before the allocation, which is in bytes: 6 indices take 12
    // bytes as UINT16 and 24 as UINT32.
    _indexSize = indexSizeOf(format);
    _indexCapacity = capacity;
    _indexDrawCount = capacity;
    _indexBuffer = newDeviceBuffer(_indexSize * capacity, backend::BufferType::INDEX, usage);
}

// Without a device there are no buffers: the data has nowhere to go.
void CustomCommand::updateVertexBuffer(const void* data, std::size_t length)
{
    if (_vertexBuffer) {
        _vertexBuffer->updateData(data, length);
    }
}

void CustomCommand::updateVertexBuffer(const void* data, std::size_t offset, std::size_t length)
{
    if (_vertexBuffer) {
        _vertexBuffer->updateSubData(data, offset, length);
    }
}

void CustomCommand::updateIndexBuffer(const void* data, std::size_t length)
{
    if (_indexBuffer) {
        _indexBuffer->updateData(data, length);
    }
}

void CustomCommand::updateIndexBuffer(const void* data, std::size_t offset, std::size_t length)
{
    if (_indexBuffer) {
        _indexBuffer->updateSubData(data, offset, length);
    }
}

void CustomCommand::setVertexBuffer(backend::Buffer* buffer)
{
    // Capacity and draw range are not derived from the new buffer; the caller sets the range with
    // setVertexDrawInfo.
    assignRetained(_vertexBuffer, buffer);
}

void CustomCommand::setIndexBuffer(backend::Buffer* buffer, backend::IndexFormat format)
{
    // The format is compared too, because the same buffer read with another index width still
    // needs a new _indexSize.
    if (buffer == _indexBuffer && format == _indexFormat) {
        return;
    }
    assignRetained(_indexBuffer, buffer);
    _indexFormat = format;
    _indexSize = indexSizeOf(format);
}

std::size_t CustomCommand::computeIndexSize() const
{
    return indexSizeOf(_indexFormat);
}

void CustomCommand::setVertexDrawInfo(std::size_t start, std::size_t count)
{
    _vertexDrawStart = start;
    _vertexDrawCount = count;
}

void CustomCommand::setIndexDrawInfo(std::size_t offset, std::size_t count)
{
    // The offset is in bytes but the count in indices: skipping six 16-bit indices takes an offset
    // of 12.
    _indexDrawOffset = offset;
    _indexDrawCount = count;
}

} // namespace kite
