#pragma once

#include "renderer/backend/Buffer.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace mtl {
class Buffer;
class Device;
} // namespace mtl

namespace kite::backend {

// A vertex or index buffer over Metal buffers. A dynamic buffer rotates
// through a ring of three, one per frame in flight: its first update in a
// frame moves it to the next member, so the CPU never writes into memory a
// pending frame still reads.
class BufferMTL : public Buffer {
public:
    static constexpr int kRingSize = 3;

    BufferMTL(::mtl::Device* device, std::size_t size, BufferType type, BufferUsage usage);
    ~BufferMTL() override;

    void updateData(const void* data, std::size_t size) override;
    void updateSubData(const void* data, std::size_t offset, std::size_t size) override;

    ::mtl::Buffer* getMTLBuffer() const { return _mtlBuffer; }
    int getRingIndex() const { return _ringIndex; }
    void advanceForFrame();
    void clearFrameMark() { _frameMarked = false; }
    // Clears the mark of every live dynamic buffer; the frame's start.
    static void resetAllFrameMarks();

private:
    void write(const void* data, std::size_t offset, std::size_t size);

    ::mtl::Buffer* _mtlBuffer = nullptr;
    std::array<::mtl::Buffer*, kRingSize> _ring{};
    bool _dynamic = false;
    int _ringIndex = 0;
    bool _frameMarked = false;
};

} // namespace kite::backend
