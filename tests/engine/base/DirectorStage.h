#pragma once

// What the director's tests share: a view without a window, a scene that
// records its lifecycle calls, a clock stepped by hand, and a guard that
// purges the director at the end of a test so the next one starts afresh.

#include "2d/Scene.h"
#include "2d/TransitionScene.h"
#include "base/Director.h"
#include "base/EventCustom.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerCustom.h"
#include "platform/GLView.h"

#include <chrono>
#include <string>
#include <vector>

namespace kite::test {

using Calls = std::vector<std::string>;

// The frame time the tests step the director's main loop by.
inline constexpr float kStep = 1.0f / 16;

// A view with a frame and design size but no window: polls, swaps and the
// end are counted; ending gives up the director's reference as a window's
// view does. Its density (pixels a point) is the test's to set.
class HeadlessView : public GLView {
public:
    static HeadlessView* create(float width, float height)
    {
        auto* view = new HeadlessView;
        view->setFrameSize(width, height);
        view->setDesignResolutionSize(width, height, ResolutionPolicy::EXACT_FIT);
        view->autorelease();
        return view;
    }

    void end() override
    {
        ++ends;
        release();
    }
    bool isReady() override { return true; }
    void swapBuffers() override { ++swaps; }
    void setIMEKeyboardState(bool) override {}
    void pollEvents() override { ++polls; }
    void* getCocoaWindow() override { return nullptr; }
    void* getNSGLContext() override { return nullptr; }
    float getRetinaFactor() const override { return density; }

    float density = 1.0f;
    int polls = 0;
    int swaps = 0;
    int ends = 0;
};

// Records "<name> enter", "<name> exit", "<name> cleanup" in a shared log.
template <typename Base>
class Probe : public Base {
public:
    static Probe* create(const std::string& name, Calls* log)
    {
        Probe* probe = Node::createNode<Probe>();
        probe->_probeName = name;
        probe->_log = log;
        return probe;
    }

    void onEnter() override
    {
        _log->push_back(_probeName + " enter");
        Base::onEnter();
    }
    void onExit() override
    {
        _log->push_back(_probeName + " exit");
        Base::onExit();
    }
    void cleanup() override
    {
        _log->push_back(_probeName + " cleanup");
        Base::cleanup();
    }

private:
    std::string _probeName;
    Calls* _log = nullptr;
};

using ProbeScene = Probe<Scene>;
using ProbeTransition = Probe<TransitionScene>;
using ProbeNode = Probe<Node>;

// A monotonic clock that moves only when told.
struct ManualClock {
    std::chrono::steady_clock::time_point now{std::chrono::seconds(1000)};

    void install(Director* director)
    {
        director->setTimeSource([this] { return now; });
    }
    void advance(std::chrono::nanoseconds step) { now += step; }
};

// Adds a listener for each named custom event that appends the name to log,
// and enables the dispatcher (installing a view would).
inline void listenTo(const std::vector<const char*>& names, Calls* log)
{
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->setEnabled(true);
    for (const char* name : names) {
        dispatcher->addCustomEventListener(name, [log, name](EventCustom*) { log->push_back(name); });
    }
}

// Ends the director when the test is over: the purge path runs and deletes
// it, so the next getInstance builds a fresh one.
struct DirectorGuard {
    DirectorGuard() = default;
    DirectorGuard(const DirectorGuard&) = delete;
    DirectorGuard& operator=(const DirectorGuard&) = delete;
    ~DirectorGuard()
    {
        Director* director = Director::getInstance();
        director->end();
        director->mainLoop();
    }
};

} // namespace kite::test
