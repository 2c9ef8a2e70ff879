/*
 * Gathers the shapes that the library's debug routines emit and turns them into render commands.
 * Shapes arrive through LibraryDraw as begin, vertex and end: begin opens a batch, end stores it
 * with its range in one shared vertex array. draw uploads what changed since the last upload, then
 * queues a command for each triangle or line batch that has something to show, between two
 * callbacks that save and restore the renderer's state. Batches stay until clear, so a caller that
 * collects shapes anew has to clear first.
 */
#include "navmesh/NavMeshDebugDraw.h"

#include "2d/VertexAttributes.h"
#include "base/Director.h"
#include "base/RefHolding.h"
#include "renderer/Renderer.h"
#include "renderer/backend/Buffer.h"
#include "renderer/backend/BuiltinShaders.h"
#include "renderer/backend/Device.h"
#include "renderer/backend/ProgramState.h"

#include <DebugDraw.h>

namespace kite {

namespace {

// One 255th, so that a byte of 255 becomes 1 to within float rounding.
constexpr float kByteToUnit = 0.003921569f;

// The library's interface over the collecting sink.
struct LibraryDraw : duDebugDraw {
    explicit LibraryDraw(NavMeshDebugDraw& sink) : sink(sink) {}

    void depthMask(bool state) override { sink.depthMask(state); }
    // The vertices collected here carry no texture coordinates, so switching textures on or off
    // changes nothing.
    void texture(bool) override {}
    void begin(duDebugDrawPrimitives prim, float size) override { sink.begin(prim, size); }
    void vertex(const float* pos, unsigned int color) override { vertex(pos[0], pos[1], pos[2], color); }
    void vertex(const float x, const float y, const float z, unsigned int color) override
    {
        sink.vertex(x, y, z, color);
    }
    // A vertex with texture coordinates ends in the empty overload below. A batch made of such
    // vertices alone is stored with an empty range, which draw skips.
    void vertex(const float* pos, unsigned int color, const float* uv) override
    {
        vertex(pos[0], pos[1], pos[2], color, uv[0], uv[1]);
    }
    void vertex(const float, const float, const float, unsigned int, const float, const float) override {}
    void end() override { sink.end(); }

    NavMeshDebugDraw& sink;
};

// Quads have no case of their own: they are stored as points, which draw leaves out.
backend::PrimitiveType primitiveOf(int kind)
{
    switch (kind) {
    case DU_DRAW_TRIS:
        return backend::PrimitiveType::TRIANGLE;
    case DU_DRAW_LINES:
        return backend::PrimitiveType::LINE;
    default:
        return backend::PrimitiveType::POINT;
    }
}

// One byte of a packed colour as 0 to 1: for 0x80FF0000, shift 16 gives 255 and so 1, shift 24
// gives 128 and so about 0.5.
float channel(uint32_t color, int shift)
{
    return static_cast<float>((color >> shift) & 0xFFu) * kByteToUnit;
}

// Fills the buffer with the bytes, in a new one when they outgrow it; bytes
// unchanged since the last fill are not sent again.
void uploadVertexBytes(backend::Buffer*& buffer, const void* data, std::size_t bytes, bool changed)
{
    // The buffer grows but never shrinks: after 960 bytes, a fill of 320 reuses it and leaves old
    // bytes behind the new ones. Those are not drawn, as the draw ranges come from the batches.
    if (!buffer || buffer->getSize() < bytes) {
        releaseAndClear(buffer);
        backend::Device* device = backend::Device::getInstance();
        if (device && bytes > 0) {
            buffer = device->newBuffer(bytes, backend::BufferType::VERTEX, backend::BufferUsage::DYNAMIC);
        }
        // A new buffer holds nothing yet, so it is filled even if the caller saw no change. This
        // also covers a device that was missing earlier: the caller's dirty flag is cleared by
        // then, but the buffer is still null.
        changed = true;
    }
    if (buffer && changed) {
        buffer->updateData(data, bytes);
    }
}

} // namespace

// The adapter keeps a reference to this object, so the object must stay at its address; copying is
// deleted in the class.
NavMeshDebugDraw::NavMeshDebugDraw() : _library(std::make_unique<LibraryDraw>(*this))
{
    _programState =
        new backend::ProgramState(backend::BuiltinShaders::colorVertex, backend::BuiltinShaders::colorFragment);
    _mvpLocation = _programState->getUniformLocation("u_MVPMatrix");
    // The colour starts at byte 16, not 12, because the unused fourth float follows the position.
    // Offsets here must change together with Vertex.
    setVertexAttributes(_vertexLayout, _programState,
                        {{"a_position", backend::VertexFormat::FLOAT3, 0, false},
                         {"a_color", backend::VertexFormat::FLOAT4, 16, false}},
                        sizeof(Vertex));
    const backend::BuiltinProgramSources& bands = backend::builtinProgramSources(backend::BuiltinProgram::LINE_BAND_3D);
    _bandProgramState = new backend::ProgramState(bands.vertexShader, bands.fragmentShader);
    _bandMvpLocation = _bandProgramState->getUniformLocation("u_MVPMatrix");
    _pointToNdcLocation = _bandProgramState->getUniformLocation("u_pointToNdc");
    setLineBandAttributes(_bandLayout, _bandProgramState);
}

NavMeshDebugDraw::~NavMeshDebugDraw()
{
    // The commands were handed the buffers and program states below, so they go before those are
    // released.
    _commands.clear();
    releaseAndClear(_vertexBuffer);
    releaseAndClear(_bandBuffer);
    releaseAndClear(_programState);
    releaseAndClear(_bandProgramState);
}

void NavMeshDebugDraw::begin(int kind, float size)
{
    // A nested begin must not replace the open batch: the vertices already added would then belong
    // to no batch.
    if (_currentBatch) {
        return;
    }
    _currentBatch = std::make_unique<Batch>();
    _currentBatch->primitive = primitiveOf(kind);
    _currentBatch->depthMask = _depthMask;
    // An index, not a pointer, since the vector may move as it grows. With 12 vertices held, the
    // batch starts at 12; after six more, end closes it at 18, one past its last.
    _currentBatch->firstVertex = static_cast<uint32_t>(_vertices.size());
    _currentBatch->size = size;
}

void NavMeshDebugDraw::vertex(float x, float y, float z, uint32_t color)
{
    if (!_currentBatch) {
        return;
    }
    _vertices.push_back(
        Vertex{x, y, z, 0.0f, channel(color, 0), channel(color, 8), channel(color, 16), channel(color, 24)});
    _verticesDirty = true;
}

void NavMeshDebugDraw::end()
{
    if (!_currentBatch) {
        return;
    }
    _currentBatch->endVertex = static_cast<uint32_t>(_vertices.size());
    // The move leaves _currentBatch null, which lets the next begin open a batch and makes
    // vertices in between be dropped.
    _batches.push_back(std::move(_currentBatch));
    _verticesDirty = true;
}

// Call it between batches: an open batch keeps a first index that counts vertices no longer there.
void NavMeshDebugDraw::clear()
{
    _vertices.clear();
    _batches.clear();
    _verticesDirty = true;
}

void NavMeshDebugDraw::buildBands()
{
    _bandCorners.clear();
    _bandRanges.clear();
    // Every batch gets a range, an empty one if it is not of lines, so that draw can look up
    // _bandRanges with the batch's own index.
    for (const std::unique_ptr<Batch>& batch : _batches) {
        BandRange range;
        range.first = static_cast<uint32_t>(_bandCorners.size());
        if (batch->primitive == backend::PrimitiveType::LINE) {
            // Ends pair in order; an unpaired last end draws nothing.
            for (uint32_t i = batch->firstVertex; i + 1 < batch->endVertex; i += 2) {
                // A batch from vertex 4 up to, not including, 9 gives the bands 4-5 and 6-7;
                // vertex 8 has no partner.
                appendLineBand(lineBandEnd(_vertices[i]), lineBandEnd(_vertices[i + 1]), batch->size, _bandCorners);
            }
        }
        range.end = static_cast<uint32_t>(_bandCorners.size());
        _bandRanges.push_back(range);
    }
}

void NavMeshDebugDraw::uploadVertices()
{
    // The corners must be rebuilt before the uploads, which read their address and size.
    if (_verticesDirty) {
        buildBands();
    }
    uploadVertexBytes(_vertexBuffer, _vertices.data(), _vertices.size() * sizeof(Vertex), _verticesDirty);
    uploadVertexBytes(_bandBuffer, _bandCorners.data(), _bandCorners.size() * sizeof(LineBandCorner), _verticesDirty);
    // Cleared after both uploads, as each of them needs the flag.
    _verticesDirty = false;
}

void NavMeshDebugDraw::draw(Renderer* renderer)
{
    const Mat4& projection = Director::getInstance()->getMatrix(MatrixStackType::MATRIX_STACK_PROJECTION);
    // No model transform is applied: the vertices are drawn in the coordinates the library gave.
    // Triangles and bands use separate programs, so each needs the matrix.
    _programState->setUniform(_mvpLocation, projection.m, sizeof projection.m);
    _bandProgramState->setUniform(_bandMvpLocation, projection.m, sizeof projection.m);
    setLineBandScale(_bandProgramState, _pointToNdcLocation, *renderer);

    _beforeCommand.init(0.0f, Mat4::IDENTITY, RenderCommand::FLAGS_RENDER_AS_3D);
    // The state is read when the renderer runs the command, not while it is queued, so it is what
    // the commands run before have left. This object must therefore outlive the rendering of what
    // it queued.
    _beforeCommand.func = [this, renderer] {
        _saved = SavedState{renderer->getDepthTest(), renderer->getDepthCompareFunction(), renderer->getCullMode(),
                            renderer->getWinding(), renderer->getDepthWrite()};
        // Without culling, the shapes show from both sides whatever their winding.
        renderer->setCullMode(backend::CullMode::NONE);
        renderer->setDepthTest(true);
    };
    renderer->addCommand(&_beforeCommand);

    uploadVertices();
    // Commands are kept and reused from call to call. The renderer gets their addresses, which
    // stay valid when the vector grows because each command is allocated on its own.
    while (_commands.size() < _batches.size()) {
        _commands.push_back(std::make_unique<CustomCommand>());
    }
    std::size_t next = 0;
    for (std::size_t i = 0; i < _batches.size(); ++i) {
        const Batch& batch = *_batches[i];
        const bool line = batch.primitive == backend::PrimitiveType::LINE;
        // Line batches count in band corners and other batches in vertices; range, buffer, layout
        // and program must all come from the same side.
        const uint32_t first = line ? _bandRanges[i].first : batch.firstVertex;
        const uint32_t count = line ? _bandRanges[i].end - first : batch.endVertex - first;
        if (batch.primitive == backend::PrimitiveType::POINT || count == 0) {
            continue;
        }
        // The index advances for drawn batches only: triangles, points and lines in that order use
        // commands 0 and 1.
        CustomCommand& command = *_commands[next++];
        command.RenderCommand::init(0.0f, Mat4::IDENTITY, RenderCommand::FLAGS_RENDER_AS_3D);
        command.init(0.0f, BlendFunc::ALPHA_NON_PREMULTIPLIED);
        PipelineDescriptor& pipeline = command.getPipelineDescriptor();
        pipeline.programState = line ? _bandProgramState : _programState;
        pipeline.vertexLayout = line ? _bandLayout : _vertexLayout;
        const bool depthWrite = batch.depthMask;
        // The flag is captured by value, since the batch may be cleared before the callback runs.
        command.setBeforeCallback([renderer, depthWrite] { renderer->setDepthWrite(depthWrite); });
        command.setVertexBuffer(line ? _bandBuffer : _vertexBuffer);
        command.setDrawType(CustomCommand::DrawType::ARRAY);
        // Bands are made of triangles too, so line batches need no other type.
        command.setPrimitiveType(backend::PrimitiveType::TRIANGLE);
        command.setVertexDrawInfo(first, count);
        renderer->addCommand(&command);
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(count);
    }

    _afterCommand.init(0.0f, Mat4::IDENTITY, RenderCommand::FLAGS_RENDER_AS_3D);
    // Queued after the last batch, it also undoes the depth writing that the batches' own
    // callbacks set.
    _afterCommand.func = [this, renderer] {
        renderer->setDepthTest(_saved.depthTest);
        renderer->setDepthCompareFunction(_saved.depthCompare);
        renderer->setCullMode(_saved.cullMode);
        renderer->setWinding(_saved.winding);
        renderer->setDepthWrite(_saved.depthWrite);
    };
    renderer->addCommand(&_afterCommand);
}

} // namespace kite
