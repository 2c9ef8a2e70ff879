#include "2d/Node.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A root and 100 branches of 99 leaves each: 10,000 nodes. The movers are
// the branches alone, or every node.
struct Tree {
    explicit Tree(bool everyNodeMoves)
    {
        root = kite::Node::create();
        root->retain();
        for (int b = 0; b < 100; ++b) {
            kite::Node* branch = kite::Node::create();
            branch->setContentSize(kite::Size(10, 10));
            branch->setAnchorPoint(kite::Vec2(0.5f, 0.5f));
            root->addChild(branch, b % 3 - 1);
            movers.push_back(branch);
            for (int l = 0; l < 99; ++l) {
                kite::Node* leaf = kite::Node::create();
                leaf->setPosition(static_cast<float>(l), static_cast<float>(b));
                branch->addChild(leaf, l % 5 - 2);
                if (everyNodeMoves) {
                    movers.push_back(leaf);
                }
            }
        }
    }
    ~Tree() { root->release(); }
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    void move(float step)
    {
        for (kite::Node* node : movers) {
            node->setRotation(step);
            node->setPosition(step, -step);
        }
    }

    kite::Node* root = nullptr;
    std::vector<kite::Node*> movers;
};

// One frame: the movers change their transforms, then the tree is visited.
void visitMoving(benchmark::State& state, bool everyNodeMoves)
{
    kite::AutoreleasePool pool;
    kite::Director* director = kite::Director::getInstance();
    {
        Tree tree(everyNodeMoves);
        pool.clear();
        float step = 0;
        for (auto _ : state) {
            tree.move(step += 1);
            tree.root->visit(director->getRenderer(), kite::Mat4::IDENTITY, 0);
        }
    }
    director->end();
    director->mainLoop();
}

// Every node's model-view matrix is recomputed below the moving branches.
void BM_VisitTreeWithMovingBranches(benchmark::State& state) { visitMoving(state, false); }
BENCHMARK(BM_VisitTreeWithMovingBranches)->Unit(benchmark::kMillisecond);

// Every node-to-parent matrix is rebuilt as well.
void BM_VisitTreeWithEveryNodeMoving(benchmark::State& state) { visitMoving(state, true); }
BENCHMARK(BM_VisitTreeWithEveryNodeMoving)->Unit(benchmark::kMillisecond);

} // namespace
