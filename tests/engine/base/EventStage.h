#pragma once

#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "base/EventDirectorLink.h"
#include "base/EventDispatcher.h"

// A running scene over the director's dispatcher, enabled, for the tests of
// events and of the scene graph. Every listener is removed at the end.
class EventStage {
public:
    EventStage()
    {
        dispatcher = kite::Director::getInstance()->getEventDispatcher();
        dispatcher->setEnabled(true);
        current = this;
        kite::EventDirectorLink::install({[] { return current->running; },
                                          [](const kite::Vec2& p) { return kite::Vec2(p.x, kViewHeight - p.y); }});
        scene = kite::Scene::create();
        scene->retain();
        scene->onEnter();
        running = scene;
    }

    ~EventStage()
    {
        running = nullptr;
        scene->onExit();
        scene->release();
        pool.clear();
        dispatcher->removeAllEventListeners();
        dispatcher->setEnabled(false);
        kite::EventDirectorLink::install({});
        current = nullptr;
    }

    EventStage(const EventStage&) = delete;
    EventStage& operator=(const EventStage&) = delete;

    static constexpr float kViewHeight = 600.0f;

    kite::AutoreleasePool pool;
    kite::EventDispatcher* dispatcher = nullptr;
    kite::Scene* scene = nullptr;
    // What the link reports as the running scene; null to test without one.
    kite::Scene* running = nullptr;

private:
    static inline EventStage* current = nullptr;
};
