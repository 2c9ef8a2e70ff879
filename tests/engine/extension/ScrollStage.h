#pragma once

// The scroll and table views' tests: a running scene over a windowless
// 960 x 600 view (96 dots per inch, so the drag threshold is 4.2 points),
// frames stepped by hand at 60 per second, and touches sent through the
// director's dispatcher in GL points.

#include "../base/EventStage.h"

#include "base/EventTouch.h"
#include "base/Touch.h"
#include "extension/ScrollView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kite::test {

// Counts the scroll and zoom reports of a scroll view.
struct ScrollReports : extension::ScrollViewDelegate {
    void scrollViewDidScroll(extension::ScrollView*) override { ++scrolls; }
    void scrollViewDidZoom(extension::ScrollView*) override { ++zooms; }
    int scrolls = 0;
    int zooms = 0;
};

class ScrollStage : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    ScrollStage()
    {
        for (int i = 0; i < 2; ++i) {
            fingers[i] = new Touch;
        }
    }
    ~ScrollStage() override
    {
        for (Touch* finger : fingers) {
            finger->release();
        }
    }

    void frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            stage.director->mainLoop(kFrame);
        }
    }

    // Puts finger `id` at a GL point and sends the phase for it alone.
    void touch(EventTouch::EventCode code, int id, float x, float y)
    {
        fingers[id]->setTouchInfo(id, x, EventStage::kViewHeight - y);
        EventTouch event;
        event.setEventCode(code);
        event.setTouches({fingers[id]});
        stage.dispatcher->dispatchEvent(&event);
    }
    void began(float x, float y, int id = 0) { touch(EventTouch::EventCode::BEGAN, id, x, y); }
    void moved(float x, float y, int id = 0) { touch(EventTouch::EventCode::MOVED, id, x, y); }
    void ended(float x, float y, int id = 0) { touch(EventTouch::EventCode::ENDED, id, x, y); }
    void cancelled(float x, float y, int id = 0) { touch(EventTouch::EventCode::CANCELLED, id, x, y); }

    EventStage stage;
    Touch* fingers[2];
};

} // namespace kite::test
