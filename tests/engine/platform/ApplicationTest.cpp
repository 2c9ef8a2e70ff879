#include "platform/Application.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "base/Scheduler.h"
#include "platform/GLView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using namespace kite;
using std::chrono::microseconds;
using std::chrono::milliseconds;

namespace {

class BareApplication : public Application {
public:
    bool applicationDidFinishLaunching() override { return false; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

TEST(ApplicationTest, IntervalIsStoredInWholeMilliseconds)
{
    BareApplication application;
    EXPECT_EQ(Application::getInstance(), &application);
    EXPECT_EQ(application.getAnimationIntervalMilliseconds(), 16);
    const std::pair<float, int64_t> cases[] = {{1.0f / 60, 16}, {0.25f, 250}, {0.0166f, 16}, {0.001f, 1}};
    for (const auto& [seconds, stored] : cases) {
        application.setAnimationInterval(seconds);
        EXPECT_EQ(application.getAnimationIntervalMilliseconds(), stored) << seconds;
    }
}

TEST(ApplicationTest, SingletonGoesWithTheDelegate)
{
    {
        BareApplication application;
        EXPECT_EQ(application.run(), 1) << "a launch that fails ends the run at once";
    }
    EXPECT_EQ(Application::getInstance(), nullptr);
}

// A view without a window that asks to close after a number of polls.
class CountingView : public GLView {
public:
    explicit CountingView(int openPolls) : _openPolls(openPolls) {}
    void end() override
    {
        ++ended;
        release();
    }
    bool isReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
    bool windowShouldClose() override { return polls >= _openPolls; }
    void pollEvents() override { ++polls; }
    // Restores drawing after a number of waits, as a restored window does.
    void waitEvents(double seconds) override
    {
        waits.push_back(seconds);
        if (waits.size() == restoreAfterWaits)
            Director::getInstance()->startAnimation();
    }
    void* getCocoaWindow() override { return nullptr; }
    void* getNSGLContext() override { return nullptr; }

    int polls = 0;
    int ended = 0;
    std::vector<double> waits;
    size_t restoreAfterWaits = 0;

private:
    int _openPolls;
};

// Launches with the counting view and a hand-moved clock in which every
// frame pass takes 5 ms.
class LoopApplication : public BareApplication {
public:
    explicit LoopApplication(int openPolls) : view(new CountingView(openPolls))
    {
        setFramePacer(FramePacer([this] { return now; },
                                 [this](std::chrono::microseconds d) {
                                     sleeps.push_back(d);
                                     now += d;
                                 }));
    }
    bool applicationDidFinishLaunching() override
    {
        Director* director = Director::getInstance();
        director->setOpenGLView(view);
        director->setAnimationInterval(1.0f / 60);
        director->getScheduler()->schedulePerFrame([this](float) { now += std::chrono::milliseconds(5); }, this, 0,
                                                   false);
        return true;
    }

    CountingView* view;
    std::chrono::microseconds now{0};
    std::vector<std::chrono::microseconds> sleeps;
};

// The view's first reference is the test's; the application's destructor
// takes the pool stack down, so no pool of the test may outlive it.
TEST(ApplicationTest, RunLoopPacesFramesAndEndsTheDirector)
{
    LoopApplication application(3);
    {
        AutoreleasePool pool;
        EXPECT_EQ(application.run(), 0);
    }
    EXPECT_EQ(application.view->ended, 1) << "the last frame entry ends the view";
    EXPECT_EQ(application.view->getReferenceCount(), 1u) << "only the test's reference is left";
    // Each pass polls once, as the director's frame starts, so three polls
    // are three paced passes of 5 ms and a sleep of 11 ms each.
    EXPECT_EQ(application.sleeps, std::vector<microseconds>(3, milliseconds(11)));
    // The allocator may hand the new director the old one's address, so the
    // purge shows in the state: a director made afresh holds no view.
    EXPECT_EQ(Director::getInstance()->getOpenGLView(), nullptr) << "the director was purged";
    application.view->release();
}

// While the director draws nothing (a minimised window) the loop waits for
// window events instead of pacing frames; drawing and pacing come back with
// the restore.
TEST(ApplicationTest, RunLoopWaitsForEventsWhileNothingIsDrawn)
{
    LoopApplication application(3);
    application.view->restoreAfterWaits = 3;
    int frames = 0;
    Director::getInstance()->getScheduler()->schedulePerFrame(
        [&frames](float) {
            if (++frames == 1)
                Director::getInstance()->stopAnimation();
        },
        &frames, 0, false);
    {
        AutoreleasePool pool;
        EXPECT_EQ(application.run(), 0);
    }
    EXPECT_EQ(application.view->waits, std::vector<double>(3, Application::undrawnWaitSeconds));
    // Three polls: the one of the frame before the minimise, then two passes
    // after the restore, each polling once (the last poll closes).
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(application.sleeps.size(), 2u) << "only the frames after the restore are paced";
    EXPECT_EQ(application.view->ended, 1);
    application.view->release();
}

// A close request (a signal's handler makes one) ends the loop with the
// window still open, as a closed window does, and is taken back by the run
// it ended.
TEST(ApplicationTest, CloseRequestEndsTheLoopAsAClosedWindowDoes)
{
    LoopApplication application(1'000'000);
    int frames = 0;
    Director::getInstance()->getScheduler()->schedulePerFrame(
        [&frames](float) {
            if (++frames == 3)
                Application::requestClose();
        },
        &frames, 0, false);
    {
        AutoreleasePool pool;
        EXPECT_EQ(application.run(), 0);
    }
    EXPECT_EQ(frames, 3);
    EXPECT_FALSE(application.view->windowShouldClose());
    EXPECT_EQ(application.view->ended, 1);
    EXPECT_FALSE(Application::isCloseRequested());
    application.view->release();
}

TEST(ApplicationTest, ClosedWindowSkipsTheLoopButStillEndsTheDirector)
{
    LoopApplication application(0);
    {
        AutoreleasePool pool;
        EXPECT_EQ(application.run(), 0);
    }
    EXPECT_TRUE(application.sleeps.empty());
    EXPECT_EQ(application.view->ended, 1);
    application.view->release();
}

TEST(ApplicationTest, PlatformAnswers)
{
    BareApplication application;
    EXPECT_EQ(application.getTargetPlatform(), ApplicationProtocol::Platform::MAC);
    // An attachment name that leaves its folder is refused before any mail
    // program starts; without one on the path the failure comes back.
    EXPECT_FALSE(application.sendEmail("a@b.c", "s", "b", "x", 1, "text/plain", "../x.txt"));
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", "/nonexistent", 1);
    EXPECT_FALSE(application.sendEmail("a@b.c", "s", "b", "x", 1, "text/plain", "x.txt"));
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(application.getVersion(), MORVANE_SCOUT_VERSION);
    const std::string os = application.getOSVersion();
    EXPECT_EQ(std::count(os.begin(), os.end(), '.'), 2) << os;
    EXPECT_FALSE(application.openURL("file:///etc/passwd"));
    application.setStartupScriptFilename("scripts\\main.lua");
    EXPECT_EQ(application.getStartupScriptFilename(), "scripts/main.lua");
}

TEST(ApplicationTest, LanguageFromTheLocale)
{
    std::optional<std::string> saved[4];
    const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    for (int i = 0; i < 4; ++i) {
        if (const char* value = std::getenv(names[i])) {
            saved[i] = value;
        }
        unsetenv(names[i]);
    }
    BareApplication application;
    setenv("LANG", "ja_JP.UTF-8", 1);
    EXPECT_STREQ(application.getCurrentLanguageCode(), "ja");
    EXPECT_EQ(application.getCurrentLanguage(), Language::JAPANESE);
    EXPECT_EQ(application.getCountryCode(), "JP");
    setenv("LANG", "zh-Hans-CN", 1);
    EXPECT_STREQ(application.getCurrentLanguageCode(), "zh");
    setenv("LANG", "de", 1);
    EXPECT_EQ(application.getCountryCode(), "--");
    for (int i = 0; i < 4; ++i) {
        if (saved[i]) {
            setenv(names[i], saved[i]->c_str(), 1);
        } else {
            unsetenv(names[i]);
        }
    }
}

// A clock the test moves by hand, and the sleeps the pacer asked for.
struct FakeTime {
    microseconds now{1'000'000};
    // How much later than asked each sleep wakes.
    microseconds lateness{0};
    std::vector<microseconds> sleeps;

    FramePacer pacer()
    {
        return FramePacer([this] { return now; },
                          [this](microseconds d) {
                              sleeps.push_back(d);
                              now += d + lateness;
                          });
    }
};

TEST(ApplicationTest, PacerSleepsUntilFixedDeadlines)
{
    FakeTime time;
    FramePacer pacer = time.pacer();
    BareApplication application;
    application.setAnimationInterval(1.0f / 60);
    const int64_t interval = application.getAnimationIntervalMilliseconds();
    const microseconds start = time.now;
    // Pass times, late wake-ups before the next pass, and when the next pass
    // starts, as milliseconds from the first pass's start.
    struct Pass {
        int64_t workMs;
        int64_t lateWakeMs;
        int64_t nextStartMs;
    };
    const Pass passes[] = {
        {5, 2, 16},   {3, 0, 32},   // a wake-up late within the slack does not move the grid
        {15, 0, 48},                // work that ends just before a deadline
        {40, 0, 88},                // an overrun starts the next pass at once ...
        {1, 0, 104},                // ... and the grid moves to it: no catch-up burst
        {16, 0, 120},               // ending right on a deadline: at once, grid unchanged
        {1, 0, 136},  {17, 0, 153}, // late by a millisecond costs a millisecond
        {2, 5, 169},  {2, 0, 190},  // woken 5 ms late, past the slack: the grid moves to the start
        {2, 0, 206},
    };
    for (const Pass& p : passes) {
        pacer.beginFrame();
        time.now += milliseconds(p.workMs);
        const microseconds before = time.now;
        const microseconds slept = pacer.endFrame(interval);
        EXPECT_EQ(time.now - start, milliseconds(p.nextStartMs)) << p.workMs;
        EXPECT_EQ(slept, time.now - before);
        EXPECT_GE(slept, microseconds(0));
        EXPECT_LE(slept, milliseconds(interval));
        time.now += milliseconds(p.lateWakeMs);
    }
    EXPECT_EQ(time.sleeps.size(), 8u) << "a pass that needs no sleep asks for none";
}

// A pass that presents waits for the deadline just before its present, so
// presents land on the grid whatever the work before them took; the time
// the present itself takes does not move the grid.
TEST(ApplicationTest, PacerWaitsForTheDeadlineBeforeThePresent)
{
    FakeTime time;
    FramePacer pacer = time.pacer();
    const microseconds start = time.now;
    const auto at = [&] { return std::chrono::duration_cast<milliseconds>(time.now - start).count(); };
    struct Pass {
        int64_t workMs;
        int64_t latenessMs;
        int64_t presentAtMs;
        int64_t presentMs;
    };
    const Pass passes[] = {
        {5, 0, 16, 2},  {5, 0, 32, 3}, // the pass starts 3 ms after its deadline, at the present's end: the grid stays
        {20, 0, 55, 1},                // work past the deadline presents at once and the grid moves there
        {2, 0, 71, 1},  {2, 3, 90, 1}, // woken 3 ms late, past the slack: the grid moves to the wake-up
        {2, 0, 106, 1},
    };
    for (const Pass& p : passes) {
        pacer.beginFrame();
        time.now += milliseconds(p.workMs);
        time.lateness = milliseconds(p.latenessMs);
        pacer.waitForPresent(16);
        time.lateness = microseconds(0);
        EXPECT_EQ(at(), p.presentAtMs) << p.workMs;
        EXPECT_EQ(pacer.waitForPresent(16), microseconds(0)) << "a second present in the pass waits for nothing";
        time.now += milliseconds(p.presentMs);
        EXPECT_EQ(pacer.endFrame(16), microseconds(0)) << "after its present the next pass starts at once";
    }
    // A pass that presents nothing sleeps after it until the next deadline.
    pacer.beginFrame();
    time.now += milliseconds(3);
    EXPECT_EQ(pacer.endFrame(16), milliseconds(12));
    EXPECT_EQ(at(), 122);
}

TEST(ApplicationTest, PacerSurvivesClockJumpsAndIntervalChanges)
{
    FakeTime time;
    FramePacer pacer = time.pacer();
    pacer.beginFrame();
    EXPECT_EQ(pacer.endFrame(16), milliseconds(16));
    // A clock that steps back restarts the grid rather than sleeping an hour.
    time.now -= std::chrono::hours(1);
    pacer.beginFrame();
    time.now += milliseconds(4);
    EXPECT_EQ(pacer.endFrame(16), milliseconds(16));
    // One that leaps ahead between passes is a late wake-up: the grid moves
    // to the pass's start, with no burst of frames after it.
    time.now += std::chrono::hours(1) + microseconds(500);
    pacer.beginFrame();
    EXPECT_EQ(pacer.endFrame(16), milliseconds(16));
    // One that leaps ahead during a pass makes it late: the next starts at
    // once and the grid moves there.
    pacer.beginFrame();
    time.now += std::chrono::hours(1);
    EXPECT_EQ(pacer.endFrame(16), microseconds(0));
    pacer.beginFrame();
    time.now += milliseconds(2);
    EXPECT_EQ(pacer.endFrame(16), milliseconds(14));
    // A new interval takes its grid from the pass that first asks for it.
    pacer.beginFrame();
    time.now += milliseconds(3);
    EXPECT_EQ(pacer.endFrame(33), milliseconds(33));
    pacer.beginFrame();
    EXPECT_EQ(pacer.endFrame(0), microseconds(0)) << "no interval, no sleep";
}

TEST(ApplicationTest, NextDeadlineArithmetic)
{
    const auto next = [](int64_t previousUs, int64_t nowUs, int64_t intervalUs) {
        return FramePacer::nextDeadline(microseconds(previousUs), microseconds(nowUs), microseconds(intervalUs))
            .count();
    };
    EXPECT_EQ(next(1000, 1005, 16), 1016);
    EXPECT_EQ(next(1000, 1015, 16), 1016);
    EXPECT_EQ(next(1000, 1016, 16), 1016) << "a pass ending on its deadline goes on at once";
    EXPECT_EQ(next(1000, 1017, 16), 1017) << "a late pass moves the grid to it";
    EXPECT_EQ(next(1000, 1049, 16), 1049) << "however late: no deadlines to catch up";
    EXPECT_EQ(next(1000, 999, 16), 1015) << "a step back behind the last deadline restarts from now";
    EXPECT_EQ(next(1000, 100, 16), 116) << "a grid far ahead restarts from now";
    EXPECT_EQ(next(1000, 1005, 0), 1005);
    EXPECT_EQ(next(1000, 1005, -3), 1005);
}

} // namespace
