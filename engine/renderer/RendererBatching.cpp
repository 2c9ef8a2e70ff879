// Triangle batching: triangles commands are queued until a flush, which
// copies their vertices (transformed) and rebased indices into the staging
// arrays, uploads both once and draws each run of equal materials once.
#include "renderer/Renderer.h"

#include "console/Log.h"
#include "renderer/QuadCommand.h"
#include "renderer/Vertex.h"
#include "renderer/backend/Buffer.h"
#include "renderer/backend/CommandBuffer.h"

#include <algorithm>
#include <cstring>

namespace kite {

namespace {

// Stored as the previous material after a command that skips batching, so the command behind it
// cannot join its batch unless its own id has this very value.
constexpr uint32_t kNoMaterial = 0xFFFFFFFFu;
constexpr uint32_t kVerticesPerQuad = 4;
constexpr uint32_t kIndicesPerQuad = 6;

} // namespace

void Renderer::queueTrianglesCommand(TrianglesCommand* command)
{
    const uint32_t vertexCount = command->getVertexCount();
    const uint32_t indexCount = command->getIndexCount();
    if (command->isQuads()) {
        // The shared quad indices cover at most this many quads, so larger
        // commands are queued in runs that index no further.
        const uint32_t quads = vertexCount / kVerticesPerQuad;
        const uint32_t perRun = QuadCommand::MAX_QUADS_PER_DRAW;
        for (uint32_t first = 0; first < quads; first += perRun) {
            // The last run takes the remainder: one quad more than the limit makes a full run and
            // a run of one quad.
            const uint32_t count = std::min(perRun, quads - first);
            // Only the vertex pointer advances. Each run reuses the indices from their start,
            // because fillVerticesAndIndices adds the position at which the run's own vertices
            // land.
            queueTriangles({command, command->getVertices() + first * kVerticesPerQuad, command->getIndices(),
                            count * kVerticesPerQuad, count * kIndicesPerQuad});
        }
        return;
    }
    // Free-form indices may refer to any vertex of the command, so it cannot be cut into runs, and
    // even an empty buffer pair could not hold it.
    if (vertexCount > TrianglesCommand::MAX_VERTICES || indexCount > TrianglesCommand::MAX_INDICES) {
        log("Renderer: a triangles command of %u vertices and %u indices exceeds one draw's 65536 and 98304 and is "
            "not drawn",
            vertexCount, indexCount);
        return;
    }
    queueTriangles({command, command->getVertices(), command->getIndices(), vertexCount, indexCount});
}

// The total counts cover everything placed in the current buffer pair, drawn or not; the other two
// cover only the runs still waiting. drawBatchedTriangles takes their difference as its write
// position.
void Renderer::queueTriangles(const QueuedTriangles& run)
{
    // A run that fills the pair exactly still fits. With 65000 vertices placed, a run of 1000
    // would reach 66000, above 65536, and forces a flush.
    if (_queuedTotalVertexCount + run.vertexCount > TrianglesCommand::MAX_VERTICES ||
        _queuedTotalIndexCount + run.indexCount > TrianglesCommand::MAX_INDICES) {
        // The waiting runs were counted against the current pair, so they must be written and
        // drawn before the buffers are exchanged.
        drawBatchedTriangles();
        if (_bufferPool.nextPair() < 0) {
            // Writing the front of the current pair again would change what
            // the draws recorded this frame read.
            log("Renderer: no further vertex buffer; triangles are not drawn this frame");
            return;
        }
        _queuedTotalVertexCount = 0;
        _queuedTotalIndexCount = 0;
        _vertexBuffer = _bufferPool.getVertexBuffer();
        _indexBuffer = _bufferPool.getIndexBuffer();
    }
    // The command, its vertices and its indices are read only at the flush and must stay alive and
    // unchanged until then.
    _queuedTriangles.push_back(run);
    _queuedTotalVertexCount += run.vertexCount;
    _queuedTotalIndexCount += run.indexCount;
    _queuedVertexCount += run.vertexCount;
    _queuedIndexCount += run.indexCount;
}

void Renderer::fillVerticesAndIndices(const QueuedTriangles& run, uint32_t vertexBufferOffset)
{
    V3F_C4B_T2F* vertices = _verts.get() + _filledVertex;
    std::memcpy(vertices, run.vertices, run.vertexCount * sizeof(V3F_C4B_T2F));
    const float* m = run.command->getModelView().m;
    for (uint32_t i = 0; i < run.vertexCount; ++i) {
        Vec3& p = vertices[i].vertices;
        const float x = p.x;
        const float y = p.y;
        const float z = p.z;
        // The matrix is column-major with the translation in elements 12 to 14. The old x, y and z
        // were saved first because each result needs all three.
        p.x = m[0] * x + m[4] * y + m[8] * z + m[12];
        p.y = m[1] * x + m[5] * y + m[9] * z + m[13];
        p.z = m[2] * x + m[6] * y + m[10] * z + m[14];
    }

    // The staging array starts at 0 for each flush, but indices count from the front of the GPU
    // buffer. With 100 vertices from earlier flushes and 8 already filled in this one, index 3
    // becomes 111.
    const auto base = static_cast<unsigned short>(vertexBufferOffset + _filledVertex);
    unsigned short* indices = _indices.get() + _filledIndex;
    for (uint32_t i = 0; i < run.indexCount; ++i) {
        indices[i] = static_cast<unsigned short>(run.indices[i] + base);
    }
    _filledVertex += run.vertexCount;
    _filledIndex += run.indexCount;
}

void Renderer::growBatches()
{
    // The product is truncated, so 11 entries become 15, and a list needs at least three entries
    // to gain one.
    const auto capacity = static_cast<std::size_t>(static_cast<double>(_triangleBatches.size()) * 1.4);
    _triangleBatches.resize(capacity);
}

void Renderer::drawBatchedTriangles()
{
    if (_queuedTriangles.empty()) {
        return;
    }
    if (!_commandBuffer || !_vertexBuffer) {
        _queuedTriangles.clear();
        _queuedVertexCount = 0;
        _queuedIndexCount = 0;
        return;
    }
    // With 300 vertices counted for the pair and 40 of them waiting, writing starts at vertex 260,
    // behind those of earlier flushes.
    const uint32_t vertexBufferOffset = _queuedTotalVertexCount - _queuedVertexCount;
    const uint32_t indexBufferOffset = _queuedTotalIndexCount - _queuedIndexCount;

    _triangleBatches[0] = {nullptr, 0, indexBufferOffset};
    std::size_t batch = 0;
    uint32_t previousMaterial = kNoMaterial;
    bool first = true;
    _filledVertex = 0;
    _filledIndex = 0;
    for (const QueuedTriangles& run : _queuedTriangles) {
        fillVerticesAndIndices(run, vertexBufferOffset);
        TrianglesCommand* command = run.command;
        const bool batchable = !command->isSkipBatching();
        TriangleBatch& current = _triangleBatches[batch];
        // The first batchable command extends the empty entry 0. Later ones must match in both id
        // and hasSameMaterial: runs of 6, 6 and 6 indices with materials A, A, B give one batch of
        // 12 and one of 6 that starts 12 further on.
        if (batchable && (first || (command->getMaterialID() == previousMaterial &&
                                    current.cmd && command->hasSameMaterial(*current.cmd)))) {
            current.indexCount += run.indexCount;
            current.cmd = command;
        } else {
            if (!first) {
                ++batch;
                _triangleBatches[batch].offset = current.offset + current.indexCount;
            }
            _triangleBatches[batch].cmd = command;
            _triangleBatches[batch].indexCount = run.indexCount;
        }
        previousMaterial = batchable ? command->getMaterialID() : kNoMaterial;
        // Growing ahead keeps the next increment of the batch index in range. It comes last
        // because resizing can move the entries and leave the reference to the current one
        // dangling.
        if (batch + 1 >= _triangleBatches.size()) {
            growBatches();
        }
        first = false;
    }

    _vertexBuffer->updateSubData(_verts.get(), vertexBufferOffset * sizeof(V3F_C4B_T2F),
                                 _filledVertex * sizeof(V3F_C4B_T2F));
    _indexBuffer->updateSubData(_indices.get(), indexBufferOffset * sizeof(unsigned short),
                                _filledIndex * sizeof(unsigned short));

    for (std::size_t i = 0; i <= batch; ++i) {
        const TriangleBatch& draw = _triangleBatches[i];
        // A refused pass has already been ended, so skipping the batch leaves none open.
        if (!beginCommandPass(*draw.cmd)) {
            continue;
        }
        _commandBuffer->setVertexBuffer(0, _vertexBuffer);
        _commandBuffer->setIndexBuffer(_indexBuffer);
        _commandBuffer->setProgramState(draw.cmd->getPipelineDescriptor().programState);
        // Batch offsets count indices, while the draw takes bytes: an offset of 12 becomes 24.
        _commandBuffer->drawElements(backend::PrimitiveType::TRIANGLE, backend::IndexFormat::UINT16, draw.indexCount,
                                     draw.offset * sizeof(unsigned short));
        _commandBuffer->endRenderPass();
        ++_drawnBatches;
        _drawnVertices += draw.indexCount;
    }

    // The totals are kept, so the next flush writes behind the data that these draws read.
    _queuedTriangles.clear();
    _queuedVertexCount = 0;
    _queuedIndexCount = 0;
}

} // namespace kite
