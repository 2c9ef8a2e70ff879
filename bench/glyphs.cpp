// Glyph preparation: what a label pays the first time it shows new
// characters. The glyph atlas renders, packs and copies each glyph; the
// distance map is the costly part of distance-field glyphs.
#include "2d/FontAtlas.h"
#include "2d/FontDistanceField.h"
#include "2d/FontFreeType.h"
#include "base/AutoreleasePool.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::string sansFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A filled disc, as a round glyph's coverage would look.
std::vector<unsigned char> disc(int size)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(size * size));
    const float r = size / 2.0f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float dx = x + 0.5f - r;
            const float dy = y + 0.5f - r;
            const float d = r - std::sqrt(dx * dx + dy * dy);
            pixels[static_cast<size_t>(y * size + x)] = static_cast<unsigned char>(d >= 1 ? 255 : d <= 0 ? 0 : d * 255);
        }
    }
    return pixels;
}

void BM_DistanceMap(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    const auto pixels = disc(size);
    for (auto _ : state) {
        unsigned char* map = kite::makeDistanceMap(pixels.data(), size, size, 3);
        benchmark::DoNotOptimize(map);
        std::free(map);
    }
}
BENCHMARK(BM_DistanceMap)->Arg(16)->Arg(32)->Arg(64);

// Preparing the 190 Latin-1 glyphs in a fresh atlas (no GPU: the page
// uploads do nothing).
void BM_PrepareLatin1(benchmark::State& state)
{
    kite::AutoreleasePool pool;
    auto* font = kite::FontFreeType::create(sansFont, static_cast<float>(state.range(0)), kite::GlyphCollection::LATIN1,
                                            nullptr, state.range(1) != 0);
    std::u32string text;
    for (char32_t c = 0x21; c <= 0x7E; ++c) {
        text += c;
    }
    for (char32_t c = 0xA1; c <= 0xFE; ++c) {
        text += c;
    }
    for (auto _ : state) {
        auto* atlas = new kite::FontAtlas(*font);
        benchmark::DoNotOptimize(atlas->prepareLetterDefinitions(text));
        atlas->release();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PrepareLatin1)->Args({14, 0})->Args({28, 0})->Args({28, 1})->Unit(benchmark::kMillisecond);

} // namespace
