// One touch through 1,000 scene-graph-ordered listeners on 1,000 sibling
// nodes, none of which claims it: the dispatcher walks every listener once
// per phase, which is the worst case for a tap on an empty spot.
#include "2d/Node.h"
#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerTouch.h"
#include "base/EventTouch.h"
#include "base/Touch.h"

#include <benchmark/benchmark.h>

using namespace kite;

namespace {

void dispatchOneTouch(benchmark::State& state)
{
    AutoreleasePool pool;
    Director* director = Director::getInstance();
    EventDispatcher* dispatcher = director->getEventDispatcher();
    dispatcher->setEnabled(true);
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    director->mainLoop();

    int asked = 0;
    for (int i = 0; i < state.range(0); ++i) {
        Node* node = Node::create();
        scene->addChild(node, i % 7);
        auto* listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [&asked](Touch*, Event*) {
            ++asked;
            return false;
        };
        dispatcher->addEventListenerForNode(listener, node);
    }
    pool.clear();

    Touch touch;
    touch.setTouchInfo(0, 10, 10);
    EventTouch event;
    event.setEventCode(EventTouch::EventCode::BEGAN);
    event.setTouches({&touch});
    for (auto _ : state) {
        dispatcher->dispatchEvent(&event);
    }
    benchmark::DoNotOptimize(asked);

    // The purge exits the scene and removes every listener.
    director->end();
    director->mainLoop();
}

} // namespace

BENCHMARK(dispatchOneTouch)->Arg(1000)->Unit(benchmark::kMicrosecond);
