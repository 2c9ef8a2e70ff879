// Software texture decoding and premultiplication over a 1024 × 1024 level,
// the work a texture load does when the GPU cannot sample the format.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/ATITC.h"
#include "platform/ETC1.h"
#include "renderer/Image.h"
#include "renderer/PVRTC.h"
#include "renderer/S3TC.h"

namespace {

constexpr int kSide = 1024;

// A linear congruential generator with a fixed seed, so each run decodes the same bytes. The state
// wraps at 32 bits, and the top byte is taken because the low bits of such a generator repeat
// quickly. The first state is 87,628,868, which gives the byte 5.
std::vector<uint8_t> noise(size_t size)
{
    std::vector<uint8_t> bytes(size);
    uint32_t state = 12345;
    for (uint8_t& b : bytes) {
        state = state * 1664525 + 1013904223;
        b = static_cast<uint8_t>(state >> 24);
    }
    return bytes;
}

// Counts pixels as items, 1,048,576 an iteration, so the decoders' rates compare directly although
// their input sizes differ.
void report(benchmark::State& state) { state.SetItemsProcessed(state.iterations() * kSide * kSide); }

void BM_S3TC_DXT5(benchmark::State& state)
{
    // DXT5 stores a 4 x 4 block in 16 bytes, one byte a pixel.
    const auto in = noise(size_t(kSide) * kSide);
    std::vector<uint8_t> out(size_t(kSide) * kSide * 4);
    for (auto _ : state) {
        kite::s3tcDecode(in.data(), in.size(), out.data(), kSide, kSide, kite::S3TCDecodeFlag::DXT5);
        benchmark::DoNotOptimize(out.data());
    }
    report(state);
}
BENCHMARK(BM_S3TC_DXT5);

void BM_ATITC_InterpolatedAlpha(benchmark::State& state)
{
    const auto in = noise(size_t(kSide) * kSide);
    std::vector<uint8_t> out(size_t(kSide) * kSide * 4);
    for (auto _ : state) {
        kite::atitcDecode(in.data(), in.size(), out.data(), kSide, kSide, kite::ATITCFormat::ATITC_INTERPOLATED_ALPHA);
        benchmark::DoNotOptimize(out.data());
    }
    report(state);
}
BENCHMARK(BM_ATITC_InterpolatedAlpha);

void BM_PVRTC4(benchmark::State& state)
{
    // At four bits a pixel the level takes half a byte for each, 524,288 bytes.
    const auto in = noise(size_t(kSide) * kSide / 2);
    std::vector<uint8_t> out(size_t(kSide) * kSide * 4);
    for (auto _ : state) {
        kite::pvrtcDecompress(in.data(), in.size(), kSide, kSide, out.data(), false);
        benchmark::DoNotOptimize(out.data());
    }
    report(state);
}
BENCHMARK(BM_PVRTC4);

void BM_ETC1(benchmark::State& state)
{
    const auto in = noise(size_t(kSide) * kSide / 2);
    // Three bytes a pixel without alpha, so the row stride passed below is 3072 bytes.
    std::vector<uint8_t> out(size_t(kSide) * kSide * 3);
    for (auto _ : state) {
        kite::etc1DecodeImage(in.data(), in.size(), out.data(), kSide, kSide, 3, kSide * 3);
        benchmark::DoNotOptimize(out.data());
    }
    report(state);
}
BENCHMARK(BM_ETC1);

void BM_PremultiplyAlpha(benchmark::State& state)
{
    const auto pixels = noise(size_t(kSide) * kSide * 4);
    for (auto _ : state) {
        // Premultiplying changes the image, and a second pass would start from colours already
        // scaled. Each iteration therefore gets a fresh image, built and released with the timer
        // stopped.
        state.PauseTiming();
        auto* image = new kite::Image;
        image->initWithRawData(pixels.data(), ssize_t(pixels.size()), kSide, kSide, 8, false);
        state.ResumeTiming();
        image->premultiplyAlpha();
        benchmark::DoNotOptimize(image->getData());
        state.PauseTiming();
        image->release();
        state.ResumeTiming();
    }
    report(state);
}
BENCHMARK(BM_PremultiplyAlpha);

} // namespace
