// One frame of a busy view on the GPU backend (EGL surfaceless on llvmpipe):
// 2,000 sprites of one sheet and 20 draw nodes of 1,000 segments each,
// visited, batched, drawn and presented, waiting for the GPU.
#include "BenchDrawable.h"

#include "2d/DrawNode.h"
#include "2d/Sprite.h"
#include "base/AutoreleasePool.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using namespace kite;

constexpr int kSide = 512;
constexpr int kSprites = 2000;
constexpr int kDrawNodes = 20;
constexpr int kSegments = 1000;

void spritesAndDrawNodesFrame(benchmark::State& state)
{
    // Declared ahead of the inner block, the drawable is destroyed after everything in it: the
    // stage, its renderer and the pool are gone before it goes.
    BenchDrawable drawable(state, kSide, kSide);
    if (!drawable.ready()) {
        return;
    }
    {
        AutoreleasePool pool;
        BenchStage stage(kSide, kSide);
        Renderer& renderer = stage.renderer;

        std::vector<unsigned char> pixels(256 * 256 * 4, 200);
        auto* sheet = new Texture2D;
        sheet->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), backend::PixelFormat::RGBA8888,
                            backend::PixelFormat::RGBA8888, 256, 256, Size(256, 256));
        std::vector<Node*> nodes;
        for (int i = 0; i < kSprites; ++i) {
            // The 256 x 256 sheet is cut into 16 x 16 cells, walked row by row: sprite 37 takes
            // column 5 of row 2, so u = 80 and v = 32. After 256 sprites the cells repeat.
            const float u = static_cast<float>(i % 16 * 16);
            const float v = static_cast<float>(i / 16 % 16 * 16);
            Sprite* sprite = Sprite::createWithTexture(sheet, Rect(u, v, 16, 16));
            sprite->setPosition(static_cast<float>(i * 7 % kSide), static_cast<float>(i * 13 % kSide));
            // Paired with the release after the timed loop, so the raw pointer in nodes stays
            // valid in each frame whatever the pool drops.
            sprite->retain();
            nodes.push_back(sprite);
        }
        for (int n = 0; n < kDrawNodes; ++n) {
            DrawNode* trace = DrawNode::create();
            for (int i = 0; i < kSegments; ++i) {
                // Segments start 0.512 points apart and span 0.5, so neighbours nearly touch;
                // segment 500 starts at x = 256. The node's index shifts the sine by n radians,
                // which keeps the 20 curves apart.
                const float x = static_cast<float>(i) * kSide / kSegments;
                trace->drawLine(Vec2(x, 256 + 100 * std::sin(x * 0.05f + n)),
                                Vec2(x + 0.5f, 256 + 100 * std::sin((x + 0.5f) * 0.05f + n)),
                                Color4F(0, 1, 0.2f * static_cast<float>(n % 5), 1));
            }
            trace->retain();
            nodes.push_back(trace);
        }

        // Setup stays outside the loop, so a frame pays for visiting, sorting and drawing but not
        // for building nodes.
        for (auto _ : state) {
            renderer.clearDrawStats();
            renderer.beginFrame();
            renderer.clear(ClearFlag::ALL, Color4F(0, 0, 0, 1), 1.0f, 0, -10000);
            for (Node* node : nodes) {
                node->visit(&renderer, Mat4::IDENTITY, 0);
            }
            renderer.render();
            renderer.endFrame();
            BenchDrawable::endFrame();
        }
        // The last frame's: the sprites merge into one batch, each draw node is one.
        state.counters["batches_per_frame"] = static_cast<double>(renderer.getDrawnBatches());

        // Gives back the references taken above while the stage is still alive.
        for (Node* node : nodes) {
            node->release();
        }
        sheet->release();
    }
}

BENCHMARK(spritesAndDrawNodesFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
