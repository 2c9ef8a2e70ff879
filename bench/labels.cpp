// Labels whose text changes every frame, as the read-outs and tables do:
// 50 TrueType labels of 20 characters each get a new text and are laid out
// again (line breaking, alignment, one quad per letter into the page atlas)
// once per frame. The glyphs are in the atlas already, so this is the
// steady per-frame cost of changing texts. Target: under 1 ms per frame.
#include "2d/FontAtlasCache.h"
#include "2d/FontFreeType.h"
#include "2d/Label.h"
#include "base/AutoreleasePool.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const std::string sansFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kLabels = 50;

// 20 characters: "2437.125 MHz -67 dBm" style read-outs.
std::string readout(int label, int frame)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d.%03d MHz %3d dBm", 2400 + (label * 7 + frame) % 100,
                  (frame * 37 + label) % 1000, -30 - (frame + label) % 60);
    return text;
}

void BM_FiftyLabelTextsPerFrame(benchmark::State& state)
{
    kite::AutoreleasePool pool;
    std::vector<kite::Label*> labels;
    for (int i = 0; i < kLabels; ++i) {
        kite::Label* label = kite::Label::createWithTTF(readout(i, 0), sansFont, 14.0f);
        label->retain();
        label->setAlignment(kite::TextHAlignment::RIGHT);
        label->setDimensions(160.0f, 0.0f);
        labels.push_back(label);
        label->updateContent();
    }
    // Every glyph the texts use is in the atlas before timing.
    labels[0]->setString("0123456789.- MHzdBm");
    labels[0]->updateContent();

    int frame = 1;
    for (auto _ : state) {
        for (int i = 0; i < kLabels; ++i) {
            labels[static_cast<size_t>(i)]->setString(readout(i, frame));
            labels[static_cast<size_t>(i)]->updateContent();
        }
        ++frame;
    }
    state.SetItemsProcessed(state.iterations() * kLabels);
    for (kite::Label* label : labels) {
        label->release();
    }
    pool.clear();
    kite::FontAtlasCache::purgeCachedData();
    kite::FontFreeType::shutdownFreeType();
}
BENCHMARK(BM_FiftyLabelTextsPerFrame)->Unit(benchmark::kMicrosecond);

} // namespace
