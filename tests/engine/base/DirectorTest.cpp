/*
 * Runs the director frame by frame on a hand-stepped clock and checks what each frame does to the
 * delta time, the scene stack, the paused and stopped states, the view and the shutdown. Scene
 * switches, restarts and the purge are only requested by a call and carried out by the next frame,
 * so the tests run a frame between the request and the check. Probe scenes and event listeners
 * write to one log, whose order is compared as a whole. A purge deletes the director, so the
 * fixture's pointer must not be used after the frame that carries it out.
 */
#include "DirectorStage.h"

#include "base/AutoreleasePool.h"
#include "base/Scheduler.h"
#include "base/TaskPool.h"
#include "platform/Application.h"
#include "platform/FileUtilsApple.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

using namespace kite;
using namespace kite::test;
using namespace std::chrono_literals;

namespace {

class DirectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        director = Director::getInstance();
        // The time source holds a pointer to this clock, so the clock has to outlive the last
        // frame the director runs, which is the guard's.
        clock.install(director);
    }

    // Runs one frame with the clock moved on by step first.
    void frame(std::chrono::nanoseconds step = 16ms)
    {
        clock.advance(step);
        director->mainLoop();
    }

    Director* director = nullptr;
    ManualClock clock;
    Calls calls;
    // Last, so the purge runs while the log and the clock still exist.
    DirectorGuard guard;
};

TEST_F(DirectorTest, FirstFrameAfterEachStartHasZeroDelta)
{
    director->runWithScene(Scene::create());
    // The 40 ms before the first frame are dropped. Only the 16 ms between this frame and the next
    // count, which gives 0.016 s.
    frame(40ms);
    EXPECT_EQ(director->getDeltaTime(), 0.0f) << "after runWithScene";
    frame(16ms);
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.016f);

    director->stopAnimation();
    director->startAnimation();
    frame(40ms);
    EXPECT_EQ(director->getDeltaTime(), 0.0f) << "after startAnimation";

    director->pause();
    frame(40ms);
    EXPECT_EQ(director->getDeltaTime(), 0.0f) << "pausing restarts drawing at the slower interval";
    // A paused director still measures time: the second frame after the pause reports its full 250
    // ms.
    frame(250ms);
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.25f);
    director->resume();
    frame(40ms);
    EXPECT_EQ(director->getDeltaTime(), 0.0f) << "after resume";
    frame(20ms);
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.02f);
}

TEST_F(DirectorTest, DeltaIsTakenInWholeMicrosecondsAndNeverNegative)
{
    director->runWithScene(Scene::create());
    frame();
    // This is 16999 whole microseconds and 999 ns. The rest is cut off, not rounded, so the delta
    // is 0.016999 and not 0.017.
    frame(std::chrono::nanoseconds(16'999'999));
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.016999f);
    // The reading goes back by 5 ms and becomes the new base. The 10 ms that follow therefore
    // count in full; measured from the highest reading they would give only 5 ms.
    frame(-5ms);
    EXPECT_EQ(director->getDeltaTime(), 0.0f) << "a clock that steps back gives no negative time";
    frame(10ms);
    EXPECT_FLOAT_EQ(director->getDeltaTime(), 0.01f) << "measured from the stepped-back reading";
}

TEST_F(DirectorTest, CallerDeltaIsUsedRaisedToZero)
{
    director->runWithScene(Scene::create());
    director->mainLoop(0.5f);
    EXPECT_EQ(director->getDeltaTime(), 0.0f) << "the first frame after a start stays at zero";
    // The first 0.5 was swallowed by the start, so the same value is passed again to see it used.
    director->mainLoop(0.5f);
    EXPECT_EQ(director->getDeltaTime(), 0.5f);
    director->mainLoop(-1.0f);
    EXPECT_EQ(director->getDeltaTime(), 0.0f);
    // This frame passes no delta and the clock has moved by 30 ms, yet the delta stays 0: once a
    // caller has given a delta, the clock no longer sets it.
    frame(30ms);
    EXPECT_EQ(director->getDeltaTime(), 0.0f) << "the clock is no longer read";
}

TEST_F(DirectorTest, FrameEventsInOrderAndPauseSkipsOnlyTheUpdate)
{
    int updates = 0;
    // The fixture serves as the timer's target, so the timer can be removed through it at the end
    // of the test.
    director->getScheduler()->schedule([&](float) { ++updates; }, this, 0, false, "tick");
    listenTo({Director::EVENT_BEFORE_UPDATE, Director::EVENT_AFTER_UPDATE, Director::EVENT_BEFORE_DRAW,
              Director::EVENT_BEFORE_SET_NEXT_SCENE, Director::EVENT_AFTER_SET_NEXT_SCENE, Director::EVENT_AFTER_VISIT,
              Director::EVENT_AFTER_DRAW},
             &calls);

    frame();
    EXPECT_EQ(calls,
              (Calls{"director_before_update", "director_after_update", "director_before_draw", "director_after_draw"}))
        << "no running scene: no visit";

    director->runWithScene(Scene::create());
    calls.clear();
    frame();
    // The two scene events come between the start of the draw and the visit, so a scene switched
    // in by a frame is already visited by that same frame.
    EXPECT_EQ(calls, (Calls{"director_before_update", "director_after_update", "director_before_draw",
                            "director_before_set_next_scene", "director_after_set_next_scene", "director_after_visit",
                            "director_after_draw"}));

    director->pause();
    calls.clear();
    const int updatesBefore = updates;
    // Each frame shows a change.
    Director::setNeedsDraw();
    frame();
    Director::setNeedsDraw();
    frame();
    // Two paused frames give three events each. The update pair is missing because the scheduler's
    // update is skipped, and the scene pair because no switch is waiting.
    EXPECT_EQ(calls, (Calls{"director_before_draw", "director_after_visit", "director_after_draw",
                            "director_before_draw", "director_after_visit", "director_after_draw"}));
    EXPECT_EQ(updates, updatesBefore) << "the scheduler does not run while paused";
    // One frame without a scene, one that switched the scene in and two paused ones make four.
    EXPECT_EQ(director->getTotalFrames(), 4u) << "paused frames that change are still drawn";
    // What another thread posts still runs while paused: a request to resume
    // has to be able to arrive.
    bool posted = false;
    director->getScheduler()->postToMainThread([&posted] { posted = true; });
    frame();
    EXPECT_TRUE(posted);
    EXPECT_EQ(updates, updatesBefore);
    // The timer writes to a local of this test, and the guard runs another main loop after the
    // test has returned, so the timer has to be gone by then.
    director->getScheduler()->unscheduleAllForTarget(this);
}

TEST_F(DirectorTest, PauseKeepsTheFirstRememberedInterval)
{
    director->setAnimationInterval(1.0f / 30);
    director->pause();
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 0.25f);
    // The second pause must not remember the slow interval of 0.25 s in place of 1/30 s, or resume
    // would bring back the slow one.
    director->pause();
    director->resume();
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 1.0f / 30);
    EXPECT_FALSE(director->isPaused());
}

TEST_F(DirectorTest, StartingHandsTheIntervalToTheRunLoop)
{
    // The app is never handed to the director. That it exists is enough for the director to set
    // its interval.
    struct App : Application {
        bool applicationDidFinishLaunching() override { return true; }
        void applicationDidEnterBackground() override {}
        void applicationWillEnterForeground() override {}
    } app;
    director->setAnimationInterval(1.0f / 30);
    // The run loop counts whole milliseconds: 1/30 s is 33.3 ms and is kept as 33.
    EXPECT_EQ(app.getAnimationIntervalMilliseconds(), 33);
    director->stopAnimation();
    director->setAnimationInterval(0.5f);
    EXPECT_EQ(app.getAnimationIntervalMilliseconds(), 33) << "stopped: only the stored interval changes";
    // Starting passes on the interval stored while stopped, so 0.5 s arrives now as 500 ms.
    director->startAnimation();
    EXPECT_EQ(app.getAnimationIntervalMilliseconds(), 500);
}

TEST_F(DirectorTest, StoppedDirectorDrawsNothingAndKeepsItsPool)
{
    director->runWithScene(Scene::create());
    frame();
    director->stopAnimation();
    director->setAnimationInterval(0.5f);
    EXPECT_FALSE(director->isValid()) << "a new interval does not restart drawing";
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 0.5f);

    Node* node = Node::create();
    // One reference belongs to the autorelease pool and one to the test, so a count of 2 shows
    // that the pool has not been drained, and 1 that it has.
    node->retain();
    frame();
    frame();
    EXPECT_EQ(director->getTotalFrames(), 1u);
    EXPECT_EQ(node->getReferenceCount(), 2u) << "the pool is not drained while stopped";

    director->startAnimation();
    frame();
    EXPECT_EQ(node->getReferenceCount(), 1u);
    node->release();
}

// Another thread (the debug console) stops and starts the drawing through
// posted work: a stopped director must still run it, or nothing could
// start it again.
TEST_F(DirectorTest, StoppedDirectorRunsPostedWorkSoAPostedStartDrawsAgain)
{
    director->runWithScene(Scene::create());
    frame();
    Scheduler* scheduler = director->getScheduler();
    // The lambda runs inside the next frame, so the director is stopped in the middle of its own
    // main loop.
    scheduler->postToMainThread([this] { director->stopAnimation(); });
    frame();
    ASSERT_FALSE(director->isValid());
    // Read after the stop, so it does not matter whether the frame that carried out the stop was
    // itself counted.
    const uint32_t drawn = director->getTotalFrames();

    int ran = 0;
    scheduler->postToMainThread([&ran] { ++ran; });
    frame();
    EXPECT_EQ(ran, 1) << "posted work runs while nothing is drawn";
    EXPECT_EQ(director->getTotalFrames(), drawn);

    scheduler->postToMainThread([this] { director->startAnimation(); });
    frame();
    EXPECT_TRUE(director->isValid());
    frame();
    // Of the frame that runs the posted start and the one after it, exactly one is drawn.
    EXPECT_EQ(director->getTotalFrames(), drawn + 1);
}

TEST_F(DirectorTest, SceneSwitchExitsTheOldSceneAndEntersTheNew)
{
    auto* first = ProbeScene::create("first", &calls);
    director->runWithScene(first);
    EXPECT_EQ(director->getRunningScene(), nullptr) << "the switch waits for the next frame";
    frame();
    EXPECT_EQ(director->getRunningScene(), first);

    // The pushed-over scene only exits, because it comes back later. Cleanup is for a scene that
    // leaves the stack for good, as the popped one does below.
    director->pushScene(ProbeScene::create("second", &calls));
    frame();
    EXPECT_EQ(calls, (Calls{"first enter", "first exit", "second enter"})) << "a pushed-over scene is not cleaned up";

    calls.clear();
    director->popScene();
    frame();
    EXPECT_EQ(director->getRunningScene(), first);
    EXPECT_EQ(calls, (Calls{"second exit", "second cleanup", "first enter"}));
}

TEST_F(DirectorTest, ReplaceWithThePendingSceneDoesNothing)
{
    auto* first = ProbeScene::create("first", &calls);
    director->runWithScene(first);
    frame();

    auto* pending = ProbeScene::create("pending", &calls);
    auto* other = ProbeScene::create("other", &calls);
    director->replaceScene(pending);
    // Treating this as a real replacement would clean up the pending scene although it is still
    // the next one to be shown.
    director->replaceScene(pending);
    EXPECT_EQ(director->getSceneStackSize(), 1);
    EXPECT_EQ(calls, (Calls{"first enter"}));

    // Now the pending scene really is dropped. It gets a cleanup without enter or exit because it
    // never ran, and this comes before the running scene's exit.
    director->replaceScene(other);
    frame();
    EXPECT_EQ(calls, (Calls{"first enter", "pending cleanup", "first exit", "first cleanup", "other enter"}))
        << "the dropped pending scene is cleaned up and never entered";
    EXPECT_EQ(director->getRunningScene(), other);
    EXPECT_EQ(director->getSceneStackSize(), 1);
}

TEST_F(DirectorTest, ReplaceWithoutRunningSceneRuns)
{
    auto* scene = ProbeScene::create("scene", &calls);
    // Stopped on purpose: with no running scene, replaceScene has to start the drawing as well, or
    // the scene would never be switched in.
    director->stopAnimation();
    director->replaceScene(scene);
    EXPECT_TRUE(director->isValid());
    frame();
    EXPECT_EQ(director->getRunningScene(), scene);
}

TEST_F(DirectorTest, TransitionsEnterAndExitThemselves)
{
    auto* first = ProbeScene::create("first", &calls);
    // A real transition holds the scene it leaves until it is done with it.
    first->retain();
    director->runWithScene(first);
    frame();
    // The director enters the transition but leaves the running scene alone, since exiting that
    // scene is a transition's own task. The probe does not do it, so the log shows no exit.
    director->replaceScene(ProbeTransition::create("transition", &calls));
    frame();
    EXPECT_EQ(calls, (Calls{"first enter", "transition enter"})) << "the transition exits the scene it leaves";

    calls.clear();
    auto* target = ProbeScene::create("target", &calls);
    director->replaceScene(target);
    frame();
    // The target's enter is missing because the director takes a scene that follows a transition
    // as already entered.
    EXPECT_EQ(calls, (Calls{"transition exit", "transition cleanup"})) << "the transition entered its target";
    EXPECT_EQ(director->getRunningScene(), target);
    // Neither the director nor the probe transition has exited this scene, so it is exited by hand
    // before the test gives up its reference.
    first->onExit();
    first->release();
}

TEST_F(DirectorTest, PopToSceneStackLevel)
{
    std::vector<ProbeScene*> scenes;
    for (const char* name : {"a", "b", "c", "d"}) {
        scenes.push_back(ProbeScene::create(name, &calls));
        director->pushScene(scenes.back());
        // A frame after each push lets the new scene enter and the one below it exit, so only the
        // last one is running when the log is cleared.
        frame();
    }
    calls.clear();

    // With four scenes on the stack, levels 4 and 9 leave nothing to pop, and a negative level is
    // ignored.
    for (int level : {4, 9, -1}) {
        director->popToSceneStackLevel(level);
        EXPECT_EQ(director->getSceneStackSize(), 4) << "level " << level << " is not below the stack size";
    }

    // The scenes in the middle are cleaned up at once and without an exit, from the top down. The
    // running one stays until the next frame switches to the root.
    director->popToRootScene();
    EXPECT_EQ(calls, (Calls{"c cleanup", "b cleanup"})) << "scenes below the running one were not running";
    frame();
    EXPECT_EQ(calls, (Calls{"c cleanup", "b cleanup", "d exit", "d cleanup", "a enter"}));
    EXPECT_EQ(director->getRunningScene(), scenes[0]);
    EXPECT_FALSE(director->isPurgePending());
    // Level 0 would leave no scene, so it asks for the shutdown instead.
    director->popToSceneStackLevel(0);
    EXPECT_TRUE(director->isPurgePending());
}

TEST_F(DirectorTest, PoppingTheLastScenePurgesTheDirectorAtTheNextFrame)
{
    auto* view = HeadlessView::create(960, 640);
    // Keeps the view alive after the director has let go of it, so its counters can still be read.
    view->retain();
    director->setOpenGLView(view);
    auto* scene = ProbeScene::create("scene", &calls);
    director->runWithScene(scene);
    frame();
    listenTo({Director::EVENT_RESET}, &calls);

    director->popScene();
    EXPECT_TRUE(director->isPurgePending());
    EXPECT_EQ(director->getRunningScene(), scene) << "nothing happens before the next frame";
    // This frame deletes the director, so from here on the test works with a newly fetched
    // instance. The reset event comes after the scene has exited and been cleaned up.
    frame();
    EXPECT_EQ(calls, (Calls{"scene enter", "scene exit", "scene cleanup", "director_reset"}));
    EXPECT_EQ(view->ends, 1);
    EXPECT_EQ(view->getReferenceCount(), 1u) << "the view gave up the director's reference";
    view->release();

    Director* fresh = Director::getInstance();
    EXPECT_EQ(fresh->getRunningScene(), nullptr);
    EXPECT_EQ(fresh->getOpenGLView(), nullptr);
    EXPECT_EQ(fresh->getTotalFrames(), 0u);
}

TEST_F(DirectorTest, ReplacingAfterTheLastPopStillSwitches)
{
    director->runWithScene(ProbeScene::create("first", &calls));
    frame();
    director->popScene();
    // The popped scene is still running when this call comes. The new scene must nevertheless end
    // up as the one entry on the stack.
    director->replaceScene(ProbeScene::create("second", &calls));
    EXPECT_EQ(director->getSceneStackSize(), 1);
    EXPECT_TRUE(director->isPurgePending()) << "the shutdown request stands";
}

TEST_F(DirectorTest, PurgeCachedDataDropsWhatOnlyTheCachesHold)
{
    testing::internal::CaptureStdout();
    director->purgeCachedData();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the texture report needs a view";

    director->setOpenGLView(HeadlessView::create(960, 640));
    testing::internal::CaptureStdout();
    director->purgeCachedData();
    // Only a part of the output is searched for, so other lines may be printed around the report.
    // The first check, without a view, wants no output at all.
    EXPECT_NE(testing::internal::GetCapturedStdout().find("TextureCache dumpDebugInfo: 0 textures"), std::string::npos);
}

TEST_F(DirectorTest, RestartKeepsTheDirectorAndStartsDrawing)
{
    auto* scene = ProbeScene::create("scene", &calls);
    director->runWithScene(scene);
    frame();
    int updates = 0;
    // The counter is a local of this test, but no unscheduling is needed: the restart has to
    // remove the timer before it can fire.
    director->getScheduler()->schedule([&](float) { ++updates; }, this, 0, false, "tick");

    director->restart();
    // This frame carries out the restart. Unlike a purge it keeps the same director object, so the
    // fixture's pointer stays good.
    frame();
    EXPECT_EQ(calls, (Calls{"scene enter", "scene exit", "scene cleanup"}));
    EXPECT_EQ(director->getRunningScene(), nullptr);
    EXPECT_EQ(Director::getInstance(), director);
    EXPECT_TRUE(director->isValid());
    EXPECT_NE(director->getTextureCache(), nullptr);
    frame();
    EXPECT_EQ(updates, 0) << "the reset removed every timer";
    // Three frames have been run in this test, but only two are counted.
    EXPECT_EQ(director->getTotalFrames(), 2u);
}

TEST_F(DirectorTest, NotificationNodeIsEnteredAndExited)
{
    auto* first = ProbeNode::create("first", &calls);
    // A notification node enters as soon as it is set, without waiting for a frame. Setting
    // another one, or null, exits and cleans up the held node first.
    director->setNotificationNode(first);
    EXPECT_TRUE(first->isRunning());
    director->setNotificationNode(ProbeNode::create("second", &calls));
    director->setNotificationNode(nullptr);
    EXPECT_EQ(calls,
              (Calls{"first enter", "first exit", "first cleanup", "second enter", "second exit", "second cleanup"}));
}

TEST_F(DirectorTest, SettingTheHeldNotificationNodeAgainKeepsIt)
{
    {
        // The inner pool drops its reference at the end of the block, which leaves the director's
        // as the only one.
        AutoreleasePool pool;
        director->setNotificationNode(ProbeNode::create("only", &calls));
    }
    Node* node = director->getNotificationNode();
    ASSERT_EQ(node->getReferenceCount(), 1u) << "the director is the only owner";
    // The held node is exited, cleaned up and entered again even though it is the same one. With a
    // count of 1, releasing it before taking the new reference would destroy it on the way.
    director->setNotificationNode(node);
    EXPECT_EQ(director->getNotificationNode(), node);
    EXPECT_EQ(node->getReferenceCount(), 1u);
    EXPECT_TRUE(node->isRunning());
    EXPECT_EQ(calls, (Calls{"only enter", "only exit", "only cleanup", "only enter"}));
    director->setNotificationNode(nullptr);
}

TEST_F(DirectorTest, ViewIsPolledAndSwappedOncePerDrawnFrame)
{
    auto* view = HeadlessView::create(960, 640);
    view->retain();
    director->setOpenGLView(view);
    // Compared with a reading taken here, not a fixed number, because the pool and the test hold
    // references too.
    const uint32_t references = view->getReferenceCount();
    director->setOpenGLView(view);
    EXPECT_EQ(view->getReferenceCount(), references) << "installing the same view again changes nothing";
    EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
    EXPECT_EQ(director->getWinSize().width, 960.0f);

    director->runWithScene(Scene::create());
    frame();
    Director::setNeedsDraw();
    frame();
    frame();
    director->stopAnimation();
    frame();
    // Four frames were run. The first two are drawn, polled and swapped; the third has nothing new
    // to show and is only polled; the stopped one does neither. That makes 3 polls and 2 swaps.
    EXPECT_EQ(view->polls, 3);
    EXPECT_EQ(view->swaps, 2);
    view->release();
}

// The workers of the task pool may be inside a file operation when the
// director resets: they must be done before the file utilities go.
TEST_F(DirectorTest, ResetJoinsTheTaskPoolBeforeTheFileUtilitiesGo)
{
    // These are static because a local class cannot use the automatic variables of the function
    // around it. They outlive the test, so they are cleared for a repeated run.
    static std::mutex mutex;
    static Calls order;
    order.clear();
    struct RecordingFiles : FileUtilsApple {
        static RecordingFiles* make()
        {
            auto* files = new RecordingFiles;
            files->init();
            return files;
        }
        ~RecordingFiles() override
        {
            // The worker and the thread that destroys the file utilities both append to the log,
            // so each takes the lock.
            std::lock_guard<std::mutex> lock(mutex);
            order.push_back("files destroyed");
        }
    };
    FileUtils::replaceInstance(RecordingFiles::make());

    // The reset drops tasks still queued, so end only once the worker runs it.
    static std::atomic<bool> started;
    started = false;
    TaskPool::getInstance()->enqueue(
        0, [](void*) {}, nullptr,
        [] {
            started = true;
            // Keeps the task busy while the main thread goes through the reset. Without the join,
            // the files would be destroyed during this sleep and be logged first.
            std::this_thread::sleep_for(50ms);
            std::lock_guard<std::mutex> lock(mutex);
            order.push_back("task done");
        });
    while (!started)
        std::this_thread::sleep_for(1ms);
    director->end();
    director->mainLoop();
    EXPECT_EQ(order, (Calls{"task done", "files destroyed"}));
}

} // namespace
