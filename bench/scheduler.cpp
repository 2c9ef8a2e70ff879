#include "base/Scheduler.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

struct Target : kite::Ref {
    float total = 0;
    void update(float dt) { total += dt; }
};

// One frame of a busy scene: 10,000 per-frame updates spread over the three
// priority lists and 1,000 timers (100 targets with 10 each) of mixed
// intervals, stepped at 60 Hz.
void BM_SchedulerStep(benchmark::State& state)
{
    auto* scheduler = new kite::Scheduler;
    std::vector<Target> updated(10000);
    std::vector<Target> timed(100);
    float sink = 0;
    for (size_t i = 0; i < updated.size(); ++i) {
        const int priority = i % 10 == 0 ? -1 : (i % 10 == 1 ? 5 : 0);
        scheduler->scheduleUpdate(&updated[i], priority, false);
    }
    for (size_t t = 0; t < timed.size(); ++t) {
        for (int k = 0; k < 10; ++k) {
            scheduler->schedule([&sink](float amount) { sink += amount; }, &timed[t], k * 0.01f, false,
                                "timer" + std::to_string(k));
        }
    }
    for (auto _ : state) {
        scheduler->update(1.0f / 60);
    }
    benchmark::DoNotOptimize(sink);
    benchmark::DoNotOptimize(updated.front().total);
    scheduler->release();
}
BENCHMARK(BM_SchedulerStep)->Unit(benchmark::kMicrosecond);

} // namespace
