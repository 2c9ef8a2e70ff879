// One frame of full-window colour layers on the GPU backend (EGL
// surfaceless on llvmpipe), 960 x 640 like the program's window: four
// layers over each other, opaque (drawn without blending) or at an alpha
// just below one (blended), drawn, presented and waited for. The gap is
// what drawing the main scene's opaque background without blending saves.
#include "BenchDrawable.h"

#include "2d/LayerColor.h"
#include "base/AutoreleasePool.h"
#include "renderer/Renderer.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace kite;

constexpr int kWidth = 960;
constexpr int kHeight = 640;
constexpr int kLayers = 4;

void colourLayersFrame(benchmark::State& state)
{
    const bool opaque = state.range(0) != 0;
    BenchDrawable drawable(state, kWidth, kHeight);
    if (!drawable.ready()) {
        return;
    }
    {
        AutoreleasePool pool;
        BenchStage stage(kWidth, kHeight);
        Renderer& renderer = stage.renderer;

        std::vector<LayerColor*> layers;
        for (int i = 0; i < kLayers; ++i) {
            const auto shade = static_cast<uint8_t>(40 * i);
            LayerColor* layer = LayerColor::create(Color4B(shade, 0, 64, opaque ? 255 : 254),
                                                   static_cast<float>(kWidth), static_cast<float>(kHeight));
            layer->retain();
            layers.push_back(layer);
        }
        for (auto _ : state) {
            renderer.beginFrame();
            renderer.clear(ClearFlag::ALL, Color4F(0, 0, 0, 1), 1.0f, 0, -10000);
            for (LayerColor* layer : layers) {
                layer->visit(&renderer, Mat4::IDENTITY, 0);
            }
            renderer.render();
            renderer.endFrame();
            BenchDrawable::endFrame();
        }
        for (LayerColor* layer : layers) {
            layer->release();
        }
    }
}

BENCHMARK(colourLayersFrame)->ArgName("opaque")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
