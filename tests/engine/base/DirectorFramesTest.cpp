// Six hundred headless frames (ten seconds at 60 frames per second, in
// steps of 1/16 s so the arithmetic is exact) with a per-frame update, a
// repeating timer that announces itself through a custom event, and a
// one-shot timer: every frame announces its phases in the engine's order,
// and each callback runs the number of times its schedule says.
#include "DirectorStage.h"

#include "base/Scheduler.h"

#include <gtest/gtest.h>

#include <map>

using namespace kite;
using namespace kite::test;

namespace {

constexpr int kFrames = 600;
TEST(DirectorFramesTest, SixHundredFramesRunEveryCallbackInOrder)
{
    DirectorGuard guard;
    Director* director = Director::getInstance();
    Scheduler* scheduler = director->getScheduler();
    EventDispatcher* dispatcher = director->getEventDispatcher();

    int frame = 0;
    std::map<int, Calls> byFrame;
    std::map<std::string, int> counts;
    auto note = [&](const std::string& name) {
        byFrame[frame].push_back(name);
        ++counts[name];
    };

    // Installing a view would enable it; these frames run without one.
    dispatcher->setEnabled(true);
    for (const char* name : {Director::EVENT_BEFORE_UPDATE, Director::EVENT_AFTER_UPDATE, Director::EVENT_BEFORE_DRAW,
                             Director::EVENT_AFTER_VISIT, Director::EVENT_AFTER_DRAW}) {
        dispatcher->addCustomEventListener(name, [&note, name](EventCustom*) { note(name); });
    }
    dispatcher->addCustomEventListener("quarter", [&](EventCustom* event) {
        EXPECT_EQ(event->getUserData(), &frame);
        note("quarter heard");
    });

    int target = 0;
    // A scene that changes every frame: each one is drawn and presented.
    scheduler->schedulePerFrame(
        [&](float) {
            note("update");
            Director::setNeedsDraw();
        },
        &target, 0, false);
    scheduler->schedule(
        [&](float amount) {
            EXPECT_EQ(amount, 0.25f);
            note("quarter");
            dispatcher->dispatchCustomEvent("quarter", &frame);
        },
        &target, 0.25f, false, "quarter");
    scheduler->schedule([&](float) { note("once"); }, &target, 0, 0, 1.0f, false, "once");

    director->runWithScene(Scene::create());
    for (frame = 1; frame <= kFrames; ++frame) {
        director->mainLoop(kStep);
    }

    EXPECT_EQ(director->getTotalFrames(), static_cast<uint32_t>(kFrames));
    for (const char* name : {"director_before_update", "director_after_update", "director_before_draw",
                             "director_after_visit", "director_after_draw", "update"}) {
        EXPECT_EQ(counts[name], kFrames) << name;
    }
    // The first frame after the start has delta 0 and starts the timers'
    // clocks; the next 599 frames hold 149 whole quarters and one second.
    EXPECT_EQ(counts["quarter"], 149);
    EXPECT_EQ(counts["quarter heard"], 149);
    EXPECT_EQ(counts["once"], 1);

    EXPECT_EQ(byFrame[4], (Calls{"director_before_update", "update", "director_after_update", "director_before_draw",
                                 "director_after_visit", "director_after_draw"}));
    EXPECT_EQ(byFrame[5],
              (Calls{"director_before_update", "update", "quarter", "quarter heard", "director_after_update",
                     "director_before_draw", "director_after_visit", "director_after_draw"}))
        << "the timer fires inside the update step, after the per-frame updates";
    EXPECT_EQ(byFrame[17],
              (Calls{"director_before_update", "update", "quarter", "quarter heard", "once", "director_after_update",
                     "director_before_draw", "director_after_visit", "director_after_draw"}))
        << "one second after the clock started, after the target's earlier timer";
    EXPECT_EQ(byFrame[597][2], "quarter");
    EXPECT_EQ(byFrame[600].size(), 6u);
    scheduler->unscheduleAllForTarget(&target);
}

} // namespace
