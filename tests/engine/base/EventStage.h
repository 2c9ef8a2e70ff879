#pragma once

#include "DirectorStage.h"

#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventMouse.h"
#include "base/Vec2.h"

#include <gtest/gtest.h>

#include <cmath>

// A scene over the director's dispatcher, for the tests of events and of
// the scene graph: a windowless view of 960 x 600 points in the 2D
// projection (so view points convert to GL points by flipping y), and the
// scene run by the director. The director is purged at the end, which
// removes every listener.
// View points reach GL points through the inverse of the projection, which
// is exact to within a few float steps.
inline ::testing::AssertionResult nearPoint(const kite::Vec2& actual, const kite::Vec2& expected)
{
    constexpr float tolerance = 1e-3f;
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ") is not (" << expected.x << ", "
                                         << expected.y << ")";
}

class EventStage {
public:
    enum class Mode {
        // The director runs the scene.
        RUNNING,
        // The scene is on stage (its listeners live) but the director runs
        // no scene until run() is called.
        NOT_RUNNING,
    };

    explicit EventStage(Mode mode = Mode::RUNNING)
    {
        director = kite::Director::getInstance();
        director->setOpenGLView(kite::test::HeadlessView::create(960, kViewHeight));
        director->setProjection(kite::Director::Projection::_2D);
        dispatcher = director->getEventDispatcher();
        scene = kite::Scene::create();
        scene->retain();
        if (mode == Mode::RUNNING) {
            run();
        } else {
            scene->onEnter();
        }
    }

    ~EventStage()
    {
        pool.clear();
        director->end();
        director->mainLoop();
        scene->onExit();
        scene->release();
    }

    EventStage(const EventStage&) = delete;
    EventStage& operator=(const EventStage&) = delete;

    // Has the director switch the scene in; it is the running scene after.
    void run()
    {
        director->runWithScene(scene);
        director->mainLoop();
    }

    static constexpr float kViewHeight = 600.0f;

    // A turn of the mouse wheel with the pointer at the GL point, sent
    // through the dispatcher; notches are positive for a turn towards the
    // user (to see what lies below), sideways for a tilt to the right.
    void wheel(float x, float y, float notches, float sideways = 0.0f)
    {
        kite::EventMouse event(kite::EventMouse::MouseEventType::MOUSE_SCROLL);
        event.setCursorPosition(x, y);
        event.setScrollData(sideways, notches);
        dispatcher->dispatchEvent(&event);
    }

    kite::AutoreleasePool pool;
    kite::Director* director = nullptr;
    kite::EventDispatcher* dispatcher = nullptr;
    kite::Scene* scene = nullptr;
};
