/*
 * Records what is asked of a command buffer: each call goes into a shared CallLog as text, and
 * calls that bind something also update the current state. drawArrays and drawElements both end in
 * record(), which copies that state into a TestDraw, runs the program state's callback uniforms
 * and then copies out uniform bytes and textures. Bindings must therefore come before the draw
 * that should show them. endRenderPass drops the index buffer and the program state, while the
 * pipeline, vertex buffer and depth-stencil state carry over into the next pass.
 */
#pragma once

// A command buffer that logs every call with its arguments, holds what it
// is handed as the GPU command buffer does, and keeps a record of each draw
// with the uniforms and textures read at that moment.

#include "TestCallLog.h"

#include "base/RefHolding.h"
#include "renderer/backend/Buffer.h"
#include "renderer/backend/CommandBuffer.h"
#include "renderer/backend/DepthStencilState.h"
#include "renderer/backend/ProgramState.h"
#include "renderer/backend/RenderPassDescriptor.h"
#include "renderer/backend/RenderPipeline.h"

#include <map>
#include <vector>

namespace kite::test {

// record() fills this by position, so a field added or moved here must be added or moved in its
// initializer as well. The object pointers are not retained and may be followed only while
// something else keeps the objects alive; the uniform bytes are copies and stay valid.
struct TestDraw {
    bool indexed = false;
    backend::PrimitiveType primitiveType = backend::PrimitiveType::TRIANGLE;
    backend::IndexFormat indexFormat = backend::IndexFormat::UINT16;
    uint32_t start = 0; // first vertex, or byte offset into the index buffer
    uint32_t count = 0;
    backend::RenderPassDescriptor renderPass;
    backend::RenderPipeline* pipeline = nullptr;
    backend::DepthStencilState* depthStencilState = nullptr;
    backend::Buffer* vertexBuffer = nullptr;
    backend::Buffer* indexBuffer = nullptr;
    // Later draws may share this object with other values in it, so compare the maps below rather
    // than its present contents.
    backend::ProgramState* programState = nullptr;
    uint32_t stencilReferenceFront = 0;
    uint32_t stencilReferenceBack = 0;
    // The bytes of each stage's uniforms by location, and the first texture
    // bound at each location, as the draw read them.
    std::map<int, std::vector<uint8_t>> vertexUniforms;
    std::map<int, std::vector<uint8_t>> fragmentUniforms;
    std::map<int, backend::TextureBackend*> vertexTextures;
    std::map<int, backend::TextureBackend*> fragmentTextures;
};

class TestCommandBuffer : public backend::CommandBuffer {
public:
    explicit TestCommandBuffer(CallLog& log) : _log(log) {}
    // Gives back the two references taken through assignRetained; the buffers and the
    // depth-stencil state are held as plain pointers and are not released here.
    ~TestCommandBuffer() override
    {
        releaseAndClear(_pipeline);
        releaseAndClear(_programState);
    }

    void beginFrame() override
    {
        _log.record("beginFrame");
        inFrame = true;
    }
    void beginRenderPass(const backend::RenderPassDescriptor& descriptor) override
    {
        _log.record("beginRenderPass", descriptor.needClearColor, descriptor.needClearDepth,
                    descriptor.needClearStencil);
        renderPass = descriptor;
    }
    void setRenderPipeline(backend::RenderPipeline* pipeline) override
    {
        _log.record("setRenderPipeline");
        assignRetained(_pipeline, pipeline);
    }
    void setViewport(int32_t x, int32_t y, uint32_t width, uint32_t height) override
    {
        _log.record("setViewport", x, y, width, height);
    }
    void setCullMode(backend::CullMode mode) override { _log.record("setCullMode", number(mode)); }
    void setWinding(backend::Winding winding) override { _log.record("setWinding", number(winding)); }
    void setVertexBuffer(uint32_t index, backend::Buffer* buffer) override
    {
        // The index is logged but not stored: vertexBuffer holds the latest buffer, whichever
        // index it was set for.
        _log.record("setVertexBuffer", index);
        vertexBuffer = buffer;
    }
    void setProgramState(backend::ProgramState* programState) override
    {
        _log.record("setProgramState");
        assignRetained(_programState, programState);
    }
    void setIndexBuffer(backend::Buffer* buffer) override
    {
        // Logs 1 or 0 for whether there is a buffer, so no address, which could vary between runs,
        // gets into the log. Null leaves the earlier buffer in place.
        _log.record("setIndexBuffer", buffer != nullptr);
        if (buffer) {
            indexBuffer = buffer;
        }
    }
    void drawArrays(backend::PrimitiveType primitiveType, uint32_t start, uint32_t count) override
    {
        _log.record("drawArrays", number(primitiveType), start, count);
        record(false, primitiveType, backend::IndexFormat::UINT16, start, count);
    }
    void drawElements(backend::PrimitiveType primitiveType, backend::IndexFormat indexType, uint32_t count,
                      uint32_t offset) override
    {
        _log.record("drawElements", number(primitiveType), number(indexType), count, offset);
        // The order flips here: a draw of 6 indices from byte 12 arrives as count 6, offset 12, is
        // logged in that order, and is recorded as start 12, count 6.
        record(true, primitiveType, indexType, offset, count);
    }
    void endRenderPass() override
    {
        _log.record("endRenderPass");
        indexBuffer = nullptr;
        releaseAndClear(_programState);
    }
    void endFrame() override
    {
        _log.record("endFrame");
        inFrame = false;
    }
    void setLineWidth(float lineWidth) override { _log.record("setLineWidth", lineWidth); }
    void setScissorRect(bool enabled, float x, float y, float width, float height) override
    {
        _log.record("setScissorRect", enabled, x, y, width, height);
    }
    void setDepthStencilState(backend::DepthStencilState* state) override
    {
        _log.record("setDepthStencilState", state != nullptr);
        // Unlike in setIndexBuffer, null is stored and so removes the earlier state.
        depthStencilState = state;
    }
    void captureScreen(backend::PixelsCallback callback) override
    {
        _log.record("captureScreen");
        captures.push_back(std::move(callback));
    }

    backend::RenderPipeline* pipeline() const { return _pipeline; }
    backend::ProgramState* programState() const { return _programState; }

    bool inFrame = false;
    backend::RenderPassDescriptor renderPass;
    backend::Buffer* vertexBuffer = nullptr;
    backend::Buffer* indexBuffer = nullptr;
    backend::DepthStencilState* depthStencilState = nullptr;
    std::vector<TestDraw> draws;
    // Capture callbacks not yet answered; a test calls them with pixels.
    std::vector<backend::PixelsCallback> captures;

private:
    static void readUniforms(const std::vector<backend::ProgramState::UniformEntry>& table,
                             std::map<int, std::vector<uint8_t>>& into)
    {
        for (const auto& entry : table) {
            // Entries with location -1 get no key, so the map holds only uniforms that have a
            // place in the stage.
            if (entry.uniformInfo.location != -1) {
                into[entry.uniformInfo.location] = entry.data;
            }
        }
    }
    static void readTextures(const backend::ProgramState::TextureMap& textures,
                             std::map<int, backend::TextureBackend*>& into)
    {
        for (const auto& [location, binding] : textures) {
            // Only the first texture of a binding is kept. An empty binding still gets a key, with
            // null, which sets it apart from a location missing from the table.
            into[location] = binding.textures.empty() ? nullptr : binding.textures.front();
        }
    }

    // Like the GPU command buffer: callback uniforms run first, then the
    // tables are read.
    void record(bool indexed, backend::PrimitiveType primitiveType, backend::IndexFormat indexFormat, uint32_t start,
                uint32_t count)
    {
        // Taken before the callbacks run, so bindings they change on this command buffer show in
        // later draws only. The four empty braces are the maps filled below.
        TestDraw draw{indexed,
                      primitiveType,
                      indexFormat,
                      start,
                      count,
                      renderPass,
                      _pipeline,
                      depthStencilState,
                      vertexBuffer,
                      indexBuffer,
                      _programState,
                      getStencilReferenceValueFront(),
                      getStencilReferenceValueBack(),
                      {},
                      {},
                      {},
                      {}};
        if (_programState) {
            // A copy, so a callback that adds or removes callback uniforms does not disturb the
            // loop.
            auto callbacks = _programState->getCallbackUniforms();
            for (auto& [location, callback] : callbacks) {
                callback(_programState, location);
            }
            readUniforms(_programState->getVertexUniforms(), draw.vertexUniforms);
            readUniforms(_programState->getFragmentUniforms(), draw.fragmentUniforms);
            readTextures(_programState->getVertexTextures(), draw.vertexTextures);
            readTextures(_programState->getFragmentTextures(), draw.fragmentTextures);
        }
        draws.push_back(std::move(draw));
    }

    CallLog& _log;
    backend::RenderPipeline* _pipeline = nullptr;
    backend::ProgramState* _programState = nullptr;
};

} // namespace kite::test
