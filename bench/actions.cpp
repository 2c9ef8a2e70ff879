#include "2d/ActionManager.h"
#include "2d/Node.h"
#include "2d/Repeat.h"
#include "2d/TimingActions.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// One frame of 10,000 running actions: 1,000 nodes with ten repeating
// delays each, stepped at 60 Hz.
void BM_ActionManagerStep(benchmark::State& state)
{
    auto* manager = new kite::ActionManager;
    std::vector<kite::Node*> nodes;
    for (int n = 0; n < 1000; ++n) {
        kite::Node* node = kite::Node::create();
        node->retain();
        nodes.push_back(node);
        for (int k = 0; k < 10; ++k) {
            manager->addAction(kite::RepeatForever::create(kite::DelayTime::create(0.5f + 0.1f * k)), node, false);
        }
    }
    for (auto _ : state) {
        manager->update(1.0f / 60);
    }
    manager->release();
    for (kite::Node* node : nodes) {
        node->release();
    }
}
BENCHMARK(BM_ActionManagerStep)->Unit(benchmark::kMicrosecond);

} // namespace
