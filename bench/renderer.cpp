/*
 * Measures the CPU cost of a renderer frame by running one scene over two devices. A shared
 * template installs the device, builds quads, transforms and commands once, then in each iteration
 * refills the queue, renders it and clears what the frame left behind. One device records its
 * calls; the other swaps in a command buffer that does next to nothing, so the gap between the
 * timings is the cost of recording. The device is installed before the renderer exists and removed
 * only after the renderer is destroyed.
 */
#include "../tests/engine/renderer/TestDevice.h"

#include "base/AutoreleasePool.h"
#include "base/Mat4.h"
#include "renderer/CustomCommand.h"
#include "renderer/QuadCommand.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/Vertex.h"
#include "renderer/backend/ProgramState.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace {

using namespace kite;

constexpr int kSprites = 10000;
constexpr int kCustomCommands = 200;
constexpr int kTextures = 4;

// A command buffer that only counts draws, to tell the renderer's own cost
// from the recording command buffer's bookkeeping.
class CountingCommandBuffer : public backend::CommandBuffer {
public:
    void beginFrame() override {}
    void beginRenderPass(const backend::RenderPassDescriptor&) override {}
    void setRenderPipeline(backend::RenderPipeline*) override {}
    void setViewport(int32_t, int32_t, uint32_t, uint32_t) override {}
    void setCullMode(backend::CullMode) override {}
    void setWinding(backend::Winding) override {}
    void setVertexBuffer(uint32_t, backend::Buffer*) override {}
    void setProgramState(backend::ProgramState*) override {}
    void setIndexBuffer(backend::Buffer*) override {}
    void drawArrays(backend::PrimitiveType, uint32_t, uint32_t) override { ++draws; }
    void drawElements(backend::PrimitiveType, backend::IndexFormat, uint32_t, uint32_t) override { ++draws; }
    void endRenderPass() override {}
    void endFrame() override {}
    void setLineWidth(float) override {}
    void setScissorRect(bool, float, float, float, float) override {}
    void setDepthStencilState(backend::DepthStencilState*) override {}
    void captureScreen(backend::PixelsCallback) override {}

    uint64_t draws = 0;
};

// Only the command buffer differs from the recording device; the rest, including the calls log, is
// inherited.
class CountingDevice : public test::TestDevice {
public:
    backend::CommandBuffer* newCommandBuffer() override { return new CountingCommandBuffer; }
};

// One frame of a busy scene: 10,000 sprite quads of 4 textures, visited in
// runs of 50 of one texture, each run followed by one of 200 custom
// commands (a draw node or a view of its own), queued, sorted, batched and
// submitted to the device.
template <typename Device>
void rendererFrame(benchmark::State& state)
{
    auto* device = new Device;
    backend::Device::setInstance(device);
    // The installed instance keeps the device alive from here on, so the raw pointer stays usable
    // until the instance is reset at the end.
    device->release();
    {
        // The inner scope destroys the renderer and the commands while the device is still
        // installed.
        Renderer renderer;
        renderer.init();
        auto* program = new backend::ProgramState("sprite vertex", "sprite fragment");
        std::array<Texture2D*, kTextures> textures{};
        for (Texture2D*& texture : textures) {
            texture = new Texture2D;
        }
        // These vectors must not be resized once frames run: the commands are given addresses of
        // quads, and the queue addresses of commands.
        std::vector<V3F_C4B_T2F_Quad> quads(kSprites);
        std::vector<QuadCommand> sprites(kSprites);
        std::vector<Mat4> transforms(kSprites);
        for (int i = 0; i < kSprites; ++i) {
            // Lays the sprites on a 100 by 100 grid: sprite 250 lands at x 50, y 2.
            Mat4::createTranslation(static_cast<float>(i % 100), static_cast<float>(i / 100), 0, &transforms[i]);
            sprites[i].getPipelineDescriptor().programState = program;
        }
        std::vector<CustomCommand> customs(kCustomCommands);
        for (CustomCommand& custom : customs) {
            custom.getPipelineDescriptor().programState = program;
            custom.createVertexBuffer(sizeof(V3F_C4B_T2F), 64, backend::BufferUsage::DYNAMIC);
            custom.createIndexBuffer(backend::IndexFormat::UINT16, 96, backend::BufferUsage::DYNAMIC);
        }
        // 10000 / 200 = 50. The sprite count must stay a multiple of the command count, or i / run
        // could pass the end of customs.
        const int run = kSprites / kCustomCommands;

        for (auto _ : state) {
            renderer.beginFrame();
            for (int i = 0; i < kSprites; ++i) {
                // Evaluated left to right: sprite 49 uses texture 0, sprite 50 texture 1 and
                // sprite 200 texture 0 again, so neighbouring runs differ in texture.
                sprites[i].init(0, textures[i / run % kTextures], BlendFunc::ALPHA_PREMULTIPLIED, &quads[i], 1,
                                transforms[i], 0);
                renderer.addCommand(&sprites[i]);
                // True for the last sprite of a run: sprite 49 is followed by custom command 0,
                // sprite 9999 by 199.
                if (i % run == run - 1) {
                    customs[i / run].init(0);
                    renderer.addCommand(&customs[i / run]);
                }
            }
            renderer.render();
            renderer.endFrame();
            // The frame's blend states, as the director drains them.
            AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
            // What the recording device kept of the frame.
            device->calls.clear();
            // The cast gives null for the counting buffer, which keeps no list; the recorded list
            // would otherwise grow with every frame.
            if (auto* recorded = dynamic_cast<test::TestCommandBuffer*>(renderer.getCommandBuffer())) {
                recorded->draws.clear();
            }
        }
        // Treats the renderer's batch count as a running total, hence the division by the
        // iterations.
        state.counters["draws"] =
            static_cast<double>(renderer.getDrawnBatches()) / static_cast<double>(state.iterations());
        for (Texture2D* texture : textures) {
            texture->release();
        }
        program->release();
    }
    // Drained before the device is removed, so objects still in the pool are released while it is
    // installed.
    AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
    backend::Device::setInstance(nullptr);
}

// The recording device logs every call with its arguments as text.
void BM_RendererFrameRecordingDevice(benchmark::State& state) { rendererFrame<test::TestDevice>(state); }
BENCHMARK(BM_RendererFrameRecordingDevice)->Unit(benchmark::kMillisecond);

void BM_RendererFrameCountingDevice(benchmark::State& state) { rendererFrame<CountingDevice>(state); }
BENCHMARK(BM_RendererFrameCountingDevice)->Unit(benchmark::kMillisecond);

} // namespace
