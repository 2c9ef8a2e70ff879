#include "2d/ActionManager.h"
#include "2d/EaseActions.h"
#include "2d/MoveActions.h"
#include "2d/Node.h"
#include "2d/Repeat.h"
#include "2d/TimingActions.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

namespace {

// One manager frame at 60 Hz over 10,000 running actions: 1,000 nodes
// with ten actions each, the k-th made by make(k).
void stepTenThousand(benchmark::State& state, const std::function<kite::ActionInterval*(int k)>& make)
{
    auto* manager = new kite::ActionManager;
    std::vector<kite::Node*> nodes;
    for (int n = 0; n < 1000; ++n) {
        kite::Node* node = kite::Node::create();
        node->retain();
        nodes.push_back(node);
        for (int k = 0; k < 10; ++k) {
            manager->addAction(kite::RepeatForever::create(make(k)), node, false);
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

// The manager's own cost: repeating delays that touch no node.
void BM_ActionManagerStep(benchmark::State& state)
{
    stepTenThousand(state, [](int k) { return kite::DelayTime::create(0.5f + 0.1f * k); });
}
BENCHMARK(BM_ActionManagerStep)->Unit(benchmark::kMicrosecond);

// Every action moves its node along an eased curve, the moves stacking.
void BM_EasedMovesStep(benchmark::State& state)
{
    stepTenThousand(state, [](int k) {
        return kite::EaseSineInOut::create(kite::MoveBy::create(0.5f + 0.1f * k, kite::Vec2(1.0f, -1.0f)));
    });
}
BENCHMARK(BM_EasedMovesStep)->Unit(benchmark::kMicrosecond);

} // namespace
