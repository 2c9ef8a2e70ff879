#pragma once

#include <vector>

namespace kite {

namespace backend {
class Buffer;
}

// The renderer's GPU vertex and index buffer pairs. The flushes of one
// frame write the current pair at rising offsets; a command that no longer
// fits moves the frame to the next pair (made when needed), so draws
// already recorded keep their data. The pool keeps as many pairs as the
// busiest frame needed and is rewound to the first at each frame's end.
class TriangleBufferPool {
public:
    // 65536 vertices of 24 bytes and 98304 16-bit indices per pair.
    static constexpr std::size_t VERTEX_BUFFER_SIZE = 0x180000;
    static constexpr std::size_t INDEX_BUFFER_SIZE = 0x30000;

    TriangleBufferPool() = default;
    ~TriangleBufferPool();
    TriangleBufferPool(const TriangleBufferPool&) = delete;
    TriangleBufferPool& operator=(const TriangleBufferPool&) = delete;

    // Makes the first pair.
    void init();
    // Makes one more pair of the device; false, and nothing added, when
    // either buffer cannot be made.
    bool addPair();
    // Moves to the next pair, making it when needed; its number, or -1 (and
    // the current pair unchanged) when no further pair can be made.
    int nextPair();
    void rewind() { _currentPair = 0; }

    int getCurrentPair() const { return _currentPair; }
    std::size_t getPairCount() const { return _vertexBuffers.size(); }
    // The current pair's buffers; null while the pool is empty.
    backend::Buffer* getVertexBuffer() const;
    backend::Buffer* getIndexBuffer() const;

private:
    int _currentPair = 0;
    std::vector<backend::Buffer*> _vertexBuffers;
    std::vector<backend::Buffer*> _indexBuffers;
};

} // namespace kite
