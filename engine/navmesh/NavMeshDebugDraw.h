#pragma once

#include "2d/LineBands3D.h"
#include "renderer/CallbackCommand.h"
#include "renderer/CustomCommand.h"
#include "renderer/backend/Types.h"
#include "renderer/backend/VertexLayout.h"

#include <cstdint>
#include <memory>
#include <vector>

struct duDebugDraw;

namespace kite {

class Renderer;

namespace backend {
class Buffer;
class ProgramState;
} // namespace backend

// Where Recast/Detour's debug-drawing routines draw a navigation mesh:
// vertices collected in primitive batches, drawn as one render command a
// batch. Triangle batches share one vertex buffer; line batches are drawn
// as bands (2d/LineBands3D) of their width in points on the screen, from a
// second buffer of band corners. Point batches are kept, not drawn.
class NavMeshDebugDraw {
public:
    struct Vertex {
        float x, y, z, unused;
        float r, g, b, a;
    };
    // 32-bit vertex ranges: one frame may hold any number of vertices.
    struct Batch {
        backend::PrimitiveType primitive = backend::PrimitiveType::POINT;
        bool depthMask = true;
        uint32_t firstVertex = 0;
        uint32_t endVertex = 0;
        float size = 1.0f;
    };

    NavMeshDebugDraw();
    ~NavMeshDebugDraw();
    NavMeshDebugDraw(const NavMeshDebugDraw&) = delete;
    NavMeshDebugDraw& operator=(const NavMeshDebugDraw&) = delete;

    // The library's drawing interface, forwarding here.
    duDebugDraw* library() const { return _library.get(); }

    // Copied into each batch begun after it.
    void depthMask(bool enabled) { _depthMask = enabled; }
    // Library primitive kinds: 1 lines, 2 triangles, others points. Ignored
    // while a batch is open.
    void begin(int kind, float size);
    // Colour red in the low byte, alpha in the high one; dropped outside a
    // batch.
    void vertex(float x, float y, float z, uint32_t color);
    void end();
    void clear();
    // Queues the batches under the director's projection, the renderer's
    // depth and cull state saved before and restored after.
    // A line batch's band is as many pixels wide as the renderer's viewport
    // has for its width in points at the window's density.
    void draw(Renderer* renderer);

    const std::vector<Vertex>& getVertices() const { return _vertices; }
    const std::vector<std::unique_ptr<Batch>>& getBatches() const { return _batches; }
    const std::vector<LineBandCorner>& getBandCorners() const { return _bandCorners; }
    backend::Buffer* getVertexBuffer() const { return _vertexBuffer; }
    backend::Buffer* getBandBuffer() const { return _bandBuffer; }

private:
    struct SavedState {
        bool depthTest = false;
        backend::CompareFunction depthCompare = backend::CompareFunction::LESS;
        backend::CullMode cullMode = backend::CullMode::NONE;
        backend::Winding winding = backend::Winding::COUNTER_CLOCKWISE;
        bool depthWrite = false;
    };

    // A batch's range of band corners.
    struct BandRange {
        uint32_t first = 0;
        uint32_t end = 0;
    };

    void uploadVertices();
    void buildBands();

    std::unique_ptr<duDebugDraw> _library;
    std::unique_ptr<Batch> _currentBatch;
    backend::ProgramState* _programState = nullptr;
    backend::UniformLocation _mvpLocation;
    backend::ProgramState* _bandProgramState = nullptr;
    backend::UniformLocation _bandMvpLocation;
    backend::UniformLocation _pointToNdcLocation;
    bool _depthMask = true;
    bool _verticesDirty = true;
    backend::VertexLayout _vertexLayout;
    backend::VertexLayout _bandLayout;
    std::vector<Vertex> _vertices;
    std::vector<std::unique_ptr<Batch>> _batches;
    std::vector<LineBandCorner> _bandCorners;
    std::vector<BandRange> _bandRanges;
    backend::Buffer* _vertexBuffer = nullptr;
    backend::Buffer* _bandBuffer = nullptr;
    std::vector<std::unique_ptr<CustomCommand>> _commands;
    CallbackCommand _beforeCommand;
    CallbackCommand _afterCommand;
    SavedState _saved;
};

} // namespace kite
