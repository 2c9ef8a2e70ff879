#pragma once

#include "renderer/BlendFunc.h"
#include "renderer/RenderCommand.h"

#include <cstddef>
#include <functional>

namespace kite {

namespace backend {
class Buffer;
}

// Draws its own GPU vertex (and index) buffer with its own program state:
// draw nodes, colour layers, labels and the instrument views use it. The
// owner fills the buffers; the renderer only binds and draws them, running
// the before and after callbacks around the draw.
class CustomCommand : public RenderCommand {
public:
    enum class DrawType : uint32_t { ARRAY = 0, ELEMENT = 1 };
    using CallBackFunc = std::function<void()>;

    CustomCommand() : RenderCommand(Type::CUSTOM_COMMAND) {}
    ~CustomCommand() override;

    // Sets the global order only.
    void init(float globalOrder) { _globalOrder = globalOrder; }
    // Sets the global order and turns blending on with the function.
    void init(float globalOrder, const BlendFunc& blendFunc);
    using RenderCommand::init;

    // Replace the buffer with a new one of the device; the draw count
    // becomes the capacity.
    void createVertexBuffer(std::size_t vertexSize, std::size_t capacity, backend::BufferUsage usage);
    void createIndexBuffer(backend::IndexFormat format, std::size_t capacity, backend::BufferUsage usage);

    // The buffer must exist.
    void updateVertexBuffer(const void* data, std::size_t length);
    void updateVertexBuffer(const void* data, std::size_t offset, std::size_t length);
    void updateIndexBuffer(const void* data, std::size_t length);
    void updateIndexBuffer(const void* data, std::size_t offset, std::size_t length);

    // Hold the buffer with one reference; the one held already changes nothing.
    void setVertexBuffer(backend::Buffer* buffer);
    void setIndexBuffer(backend::Buffer* buffer, backend::IndexFormat format);
    backend::Buffer* getVertexBuffer() const { return _vertexBuffer; }
    backend::Buffer* getIndexBuffer() const { return _indexBuffer; }

    // 4 for 32-bit indices, else 2.
    std::size_t computeIndexSize() const;
    std::size_t getIndexSize() const { return _indexSize; }
    std::size_t getVertexCapacity() const { return _vertexCapacity; }
    std::size_t getIndexCapacity() const { return _indexCapacity; }

    void setVertexDrawInfo(std::size_t start, std::size_t count);
    void setIndexDrawInfo(std::size_t offset, std::size_t count);
    std::size_t getVertexDrawStart() const { return _vertexDrawStart; }
    std::size_t getVertexDrawCount() const { return _vertexDrawCount; }
    // In bytes into the index buffer.
    std::size_t getIndexDrawOffset() const { return _indexDrawOffset; }
    std::size_t getIndexDrawCount() const { return _indexDrawCount; }

    void setDrawType(DrawType drawType) { _drawType = drawType; }
    DrawType getDrawType() const { return _drawType; }
    void setPrimitiveType(backend::PrimitiveType primitiveType) { _primitiveType = primitiveType; }
    backend::PrimitiveType getPrimitiveType() const { return _primitiveType; }
    backend::IndexFormat getIndexFormat() const { return _indexFormat; }
    void setLineWidth(float lineWidth) { _lineWidth = lineWidth; }
    float getLineWidth() const { return _lineWidth; }

    void setBeforeCallback(CallBackFunc callback) { _beforeCallback = std::move(callback); }
    void setAfterCallback(CallBackFunc callback) { _afterCallback = std::move(callback); }
    const CallBackFunc& getBeforeCallback() const { return _beforeCallback; }
    const CallBackFunc& getAfterCallback() const { return _afterCallback; }

private:
    backend::Buffer* _vertexBuffer = nullptr;
    backend::Buffer* _indexBuffer = nullptr;
    std::size_t _vertexDrawStart = 0;
    std::size_t _vertexDrawCount = 0;
    std::size_t _indexDrawOffset = 0;
    std::size_t _indexDrawCount = 0;
    DrawType _drawType = DrawType::ELEMENT;
    backend::PrimitiveType _primitiveType = backend::PrimitiveType::TRIANGLE;
    backend::IndexFormat _indexFormat = backend::IndexFormat::UINT16;
    float _lineWidth = 0.0f;
    std::size_t _indexSize = 0;
    std::size_t _vertexCapacity = 0;
    std::size_t _indexCapacity = 0;
    CallBackFunc _beforeCallback;
    CallBackFunc _afterCallback;
};

} // namespace kite
