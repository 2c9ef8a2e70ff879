// A tap through 200 touch-enabled widgets (a long menu) where the point
// hits the last one asked: each widget before it runs its ancestor checks
// and its hit test through the visiting camera and refuses.
#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventTouch.h"
#include "base/Touch.h"
#include "platform/GLView.h"
#include "ui/Widget.h"

#include <benchmark/benchmark.h>

using namespace kite;

namespace {

// A 960 x 600 view without a window, so the scene's camera has a projection.
class WindowlessView : public GLView {
public:
    WindowlessView()
    {
        setFrameSize(960, 600);
        setDesignResolutionSize(960, 600, ResolutionPolicy::EXACT_FIT);
    }
    void end() override { release(); }
    bool isReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
    void pollEvents() override {}
    void* getCocoaWindow() override { return nullptr; }
    void* getNSGLContext() override { return nullptr; }
};

void tapThroughWidgets(benchmark::State& state)
{
    AutoreleasePool pool;
    Director* director = Director::getInstance();
    auto* view = new WindowlessView;
    director->setOpenGLView(view);
    view->release();
    director->setProjection(Director::Projection::_2D);
    EventDispatcher* dispatcher = director->getEventDispatcher();
    dispatcher->setEnabled(true);
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    director->mainLoop();

    int taps = 0;
    const auto count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        ui::Widget* widget = ui::Widget::create();
        widget->ignoreContentAdaptWithSize(false);
        widget->setContentSize(Size(40, 4));
        // The first widget, asked last, lies under the point.
        widget->setPosition(Vec2(20.0f + 50.0f * (i % 8), 2.0f + 5.0f * (i / 8)));
        widget->setTouchEnabled(true);
        widget->addTouchEventListener([&taps](Ref*, ui::Widget::TouchEventType) { ++taps; });
        scene->addChild(widget);
    }
    pool.clear();

    Touch touch;
    touch.setTouchInfo(0, 20, 600 - 2);
    EventTouch began;
    began.setEventCode(EventTouch::EventCode::BEGAN);
    began.setTouches({&touch});
    EventTouch ended;
    ended.setEventCode(EventTouch::EventCode::ENDED);
    ended.setTouches({&touch});
    for (auto _ : state) {
        dispatcher->dispatchEvent(&began);
        dispatcher->dispatchEvent(&ended);
    }
    benchmark::DoNotOptimize(taps);
    state.counters["taps"] = static_cast<double>(taps);

    director->end();
    director->mainLoop();
}

} // namespace

BENCHMARK(tapThroughWidgets)->Arg(200)->Unit(benchmark::kMicrosecond);
