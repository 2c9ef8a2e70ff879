// A frame's draw-command blocks as the GL driver takes them (some 2.4 MB in
// 64 KiB blocks, every page written) and frees them once the frame is drawn:
// with the freed heap kept, as the run loop sets it, and with glibc's own
// setting, which hands the blocks back each frame so that the next one
// faults every page in again.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/ApplicationHeap.h"

namespace {

constexpr int kDefaultTrimThreshold = 128 * 1024;
constexpr size_t kBlockBytes = 64 * 1024;
constexpr size_t kBlocks = 38;

void frameBlocks(benchmark::State& state)
{
    if (!kite::keepFreedHeap()) {
        state.SkipWithError("this build's allocator keeps its own heap");
        return;
    }
    const bool kept = state.range(0) != 0;
    if (!kept) {
        mallopt(M_TRIM_THRESHOLD, kDefaultTrimThreshold);
    }
    std::vector<void*> blocks(kBlocks);
    for (auto _ : state) {
        for (void*& block : blocks) {
            block = std::malloc(kBlockBytes);
            std::memset(block, 1, kBlockBytes);
        }
        benchmark::DoNotOptimize(blocks.data());
        for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) {
            std::free(*block);
        }
    }
    state.SetLabel(kept ? "heap kept" : "heap handed back");
    mallopt(M_TRIM_THRESHOLD, kDefaultTrimThreshold);
}

} // namespace

BENCHMARK(frameBlocks)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
