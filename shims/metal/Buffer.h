#pragma once

#include "metal/Object.h"

#include <cstddef>

namespace mtl {

class Device;

// GPU memory the CPU writes directly (shared storage): contents() stays
// mapped for the buffer's life, and the GPU reads it when the command
// buffers that use it are committed.
class Buffer : public Object {
public:
    static Buffer* make(Device* device, size_t length);

    size_t length() const { return _length; }
    void* contents() const { return _contents; }
    unsigned glName() const { return _name; }

private:
    Buffer(size_t length, unsigned name, void* contents);
    ~Buffer() override;

    size_t _length;
    unsigned _name;
    void* _contents;
};

} // namespace mtl
