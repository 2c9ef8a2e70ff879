#pragma once

#include "metal/Object.h"

namespace mtl {

class CommandBuffer;
class Device;

// Hands out command buffers, which run in the order they are committed.
class CommandQueue : public Object {
public:
    explicit CommandQueue(Device* device);

    Device* device() const { return _device; }
    // A command buffer with one reference for the caller.
    CommandBuffer* commandBuffer();

private:
    ~CommandQueue() override;

    Device* _device;
};

} // namespace mtl
