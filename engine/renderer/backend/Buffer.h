#pragma once

#include "base/Ref.h"
#include "renderer/backend/Types.h"

#include <cstddef>

namespace kite::backend {

// GPU memory of vertices or indices, written only through its operations
// and read by the GPU at draw time. A DYNAMIC buffer may be rewritten every
// frame while the GPU still reads earlier frames' contents.
class Buffer : public Ref {
public:
    std::size_t getSize() const { return _size; }
    BufferType getType() const { return _type; }
    BufferUsage getUsage() const { return _usage; }

    // Copies size bytes to the start of the buffer.
    virtual void updateData(const void* data, std::size_t size) = 0;
    // Copies size bytes to offset. A range past the end writes nothing
    // outside the buffer.
    virtual void updateSubData(const void* data, std::size_t offset, std::size_t size) = 0;

protected:
    Buffer(std::size_t size, BufferType type, BufferUsage usage) : _usage(usage), _type(type), _size(size) {}
    ~Buffer() override = default;

    BufferUsage _usage;
    BufferType _type;
    std::size_t _size;
};

} // namespace kite::backend
