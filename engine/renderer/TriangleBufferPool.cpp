/*
 * Creates vertex and index buffers in pairs and hands out the current one by index. Both vectors
 * share _currentPair, so they must stay equally long. The pool holds a reference to each buffer
 * until its destructor releases it.
 */
#include "renderer/TriangleBufferPool.h"

#include "renderer/backend/Buffer.h"
#include "renderer/backend/Device.h"

namespace kite {

TriangleBufferPool::~TriangleBufferPool()
{
    for (backend::Buffer* buffer : _vertexBuffers) {
        buffer->release();
    }
    for (backend::Buffer* buffer : _indexBuffers) {
        buffer->release();
    }
}

void TriangleBufferPool::init()
{
    addPair();
}

bool TriangleBufferPool::addPair()
{
    backend::Device* device = backend::Device::getInstance();
    if (!device) {
        return false;
    }
    backend::Buffer* vertices =
        device->newBuffer(VERTEX_BUFFER_SIZE, backend::BufferType::VERTEX, backend::BufferUsage::DYNAMIC);
    if (!vertices) {
        return false;
    }
    backend::Buffer* indices =
        device->newBuffer(INDEX_BUFFER_SIZE, backend::BufferType::INDEX, backend::BufferUsage::DYNAMIC);
    if (!indices) {
        // Gives up the lone vertex buffer, since a pair is added whole or not at all.
        vertices->release();
        return false;
    }
    _vertexBuffers.push_back(vertices);
    _indexBuffers.push_back(indices);
    return true;
}

int TriangleBufferPool::nextPair()
{
    // With 2 pairs and the second one current, 1 + 1 >= 2 makes a third; after a rewind, existing
    // pairs are used first.
    if (static_cast<std::size_t>(_currentPair) + 1 >= _vertexBuffers.size() && !addPair()) {
        return -1;
    }
    return ++_currentPair;
}

backend::Buffer* TriangleBufferPool::getVertexBuffer() const
{
    return _vertexBuffers.empty() ? nullptr : _vertexBuffers[_currentPair];
}

backend::Buffer* TriangleBufferPool::getIndexBuffer() const
{
    return _indexBuffers.empty() ? nullptr : _indexBuffers[_currentPair];
}

} // namespace kite
