// The texture-loading conversions the engine reaches: decoded images to
// RGBA8888 and text bitmaps to the 16-bit alpha formats, over a 1024 x 1024
// image.
#include <benchmark/benchmark.h>

#include "renderer/TextureUtils.h"

#include <cstdlib>
#include <vector>

using kite::backend::PixelFormat;

namespace {

constexpr size_t side = 1024;

// Times one conversion of the whole image per iteration. bytesPerPixel must agree with from, since
// it alone sizes the source: 3 for RGB888 gives 3,145,728 bytes.
void convertImage(benchmark::State& state, PixelFormat from, size_t bytesPerPixel, PixelFormat to)
{
    std::vector<unsigned char> pixels(side * side * bytesPerPixel);
    for (size_t i = 0; i < pixels.size(); ++i) {
        // 31 is odd, so the low byte runs through all 256 values before repeating: index 0 gives
        // 7, index 9 gives 286, stored as 30.
        pixels[i] = static_cast<unsigned char>(i * 31 + 7);
    }
    for (auto _ : state) {
        unsigned char* out = nullptr;
        size_t outLen = 0;
        kite::TextureUtils::convertDataToFormat(pixels.data(), pixels.size(), from, to, &out, &outLen);
        benchmark::DoNotOptimize(out);
        // Freed inside the loop so that results do not pile up; the free is therefore timed too.
        std::free(out);
    }
    // Items are pixels, so formats of different sizes compare directly.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * side * side));
}

BENCHMARK_CAPTURE(convertImage, RGB888_to_RGBA8888, PixelFormat::RGB888, 3, PixelFormat::RGBA8888);
BENCHMARK_CAPTURE(convertImage, I8_to_RGBA8888, PixelFormat::I8, 1, PixelFormat::RGBA8888);
BENCHMARK_CAPTURE(convertImage, RGBA4444_to_RGBA8888, PixelFormat::RGBA4444, 2, PixelFormat::RGBA8888);
BENCHMARK_CAPTURE(convertImage, RGBA8888_to_RGBA4444, PixelFormat::RGBA8888, 4, PixelFormat::RGBA4444);
BENCHMARK_CAPTURE(convertImage, RGBA8888_to_RGB5A1, PixelFormat::RGBA8888, 4, PixelFormat::RGB5A1);

} // namespace
