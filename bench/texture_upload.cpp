// The views' per-frame texture rewrite: a whole 1024 × 256 RGBA8888 texture
// replaced through Texture2D::updateWithData on the Metal backend (headless,
// EGL surfaceless), and the first upload of the same pixels from an image.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "metal/CommandBuffer.h"
#include "metal/Device.h"
#include "metal/MetalLayer.h"
#include "renderer/Image.h"
#include "renderer/Texture2D.h"
#include "renderer/backend/Device.h"
#include "renderer/backend/metal/DeviceMTL.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 256;

// The backend over a headless layer for the length of one benchmark.
class HeadlessBackend {
public:
    // Sets up the layer before the backend is asked for: Device::getInstance() is first called in
    // ready(). The local device reference is released once the layer has it. Without a device the
    // layer is left with none, which ready() reports.
    HeadlessBackend() : _layer(::mtl::MetalLayer::make())
    {
        ::mtl::Device* device = ::mtl::createSystemDefaultDevice();
        _layer->setDevice(device);
        if (device) {
            device->release();
        }
        kite::backend::DeviceMTL::setMetalLayer(_layer);
    }
    // The order matters: pending command buffers finish first, then the backend device goes, then
    // its pointer to the layer is cleared, and only then is the layer released.
    ~HeadlessBackend()
    {
        ::mtl::waitForAllCommandBuffers();
        kite::backend::Device::setInstance(nullptr);
        kite::backend::DeviceMTL::setMetalLayer(nullptr);
        _layer->release();
    }
    // The layer's device is tested first, so the backend is not asked for when there is none.
    bool ready() const { return _layer->device() && kite::backend::Device::getInstance(); }

private:
    ::mtl::MetalLayer* _layer;
};

// Whether the backend came up; the benchmark is skipped when it did not.
bool ready(benchmark::State& state, const HeadlessBackend& backend)
{
    // The caller has to return on false, before it makes textures on a backend that is not there.
    if (!backend.ready()) {
        state.SkipWithError("no OpenGL 4.5 core context through EGL");
        return false;
    }
    return true;
}

void reportPixels(benchmark::State& state)
{
    // An iteration counts 262,144 pixels and 1,048,576 bytes.
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 4);
}

void BM_UpdateWholeViewTexture(benchmark::State& state)
{
    // Declared first so that it is destroyed last, after the texture has been released.
    HeadlessBackend backend;
    if (!ready(state, backend)) {
        return;
    }
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4, 0);
    auto* texture = new kite::Texture2D;
    texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), kite::backend::PixelFormat::RGBA8888,
                          kite::backend::PixelFormat::RGBA8888, kWidth, kHeight, kite::Size(kWidth, kHeight));
    uint8_t frame = 0;
    for (auto _ : state) {
        // Changes one byte so that successive uploads differ; the counter wraps from 255 to 0,
        // which still differs from the frame before.
        pixels[0] = ++frame;
        texture->updateWithData(pixels.data(), 0, 0, kWidth, kHeight);
    }
    texture->release();
    reportPixels(state);
}
BENCHMARK(BM_UpdateWholeViewTexture)->Unit(benchmark::kMicrosecond);

void BM_TextureFromImage(benchmark::State& state)
{
    HeadlessBackend backend;
    if (!ready(state, backend)) {
        return;
    }
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4, 128);
    auto* image = new kite::Image;
    image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), kWidth, kHeight, 8, false);
    // The image is made once and shared, so an iteration times creating a texture, filling it from
    // the image and releasing it.
    for (auto _ : state) {
        auto* texture = new kite::Texture2D;
        benchmark::DoNotOptimize(texture->initWithImage(image, kite::backend::PixelFormat::RGBA8888));
        texture->release();
    }
    image->release();
    reportPixels(state);
}
BENCHMARK(BM_TextureFromImage)->Unit(benchmark::kMicrosecond);

} // namespace
