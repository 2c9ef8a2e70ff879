#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "base/Scheduler.h"
#include "platform/Application.h"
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
    void* getCocoaWindow() override { return nullptr; }
    void* getNSGLContext() override { return nullptr; }

    int polls = 0;
    int ended = 0;

private:
    int _openPolls;
};

// Launches with the counting view and a hand-moved clock in which every
// frame pass takes 5 ms.
class LoopApplication : public BareApplication {
public:
    explicit LoopApplication(int openPolls) : view(new CountingView(openPolls))
    {
        setFramePacer(FramePacer([this] { return now; }, [this](std::chrono::microseconds d) {
            sleeps.push_back(d);
            now += d;
        }));
    }
    bool applicationDidFinishLaunching() override
    {
        Director* director = Director::getInstance();
        director->setOpenGLView(view);
        director->setAnimationInterval(1.0f / 60);
        director->getScheduler()->schedulePerFrame([this](float) { now += std::chrono::milliseconds(5); }, this,
                                                   0, false);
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
    LoopApplication application(6);
    {
        AutoreleasePool pool;
        EXPECT_EQ(application.run(), 0);
    }
    EXPECT_EQ(application.view->ended, 1) << "the last frame entry ends the view";
    EXPECT_EQ(application.view->getReferenceCount(), 1u) << "only the test's reference is left";
    // Each pass polls twice (in the director's frame and after it), so six
    // polls are three paced passes of 5 ms and a sleep of 11 ms each.
    EXPECT_EQ(application.sleeps, std::vector<microseconds>(3, milliseconds(11)));
    // The allocator may hand the new director the old one's address, so the
    // purge shows in the state: a director made afresh holds no view.
    EXPECT_EQ(Director::getInstance()->getOpenGLView(), nullptr) << "the director was purged";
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
    std::vector<microseconds> sleeps;

    FramePacer pacer()
    {
        return FramePacer([this] { return now; }, [this](microseconds d) {
            sleeps.push_back(d);
            now += d;
        });
    }
};

TEST(ApplicationTest, PacerSleepsForTheRestOfTheInterval)
{
    FakeTime time;
    FramePacer pacer = time.pacer();
    BareApplication application;
    application.setAnimationInterval(1.0f / 60);
    const int64_t interval = application.getAnimationIntervalMilliseconds();

    pacer.beginFrame();
    time.now += milliseconds(5);
    EXPECT_EQ(pacer.endFrame(interval), milliseconds(11));

    pacer.beginFrame();
    time.now += milliseconds(16);
    EXPECT_EQ(pacer.endFrame(interval), microseconds(0)) << "a full frame is followed by the next at once";

    pacer.beginFrame();
    time.now += milliseconds(40);
    EXPECT_EQ(pacer.endFrame(interval), microseconds(0)) << "no catching up";
    EXPECT_EQ(time.sleeps, (std::vector<microseconds>{milliseconds(11)}));
}

TEST(ApplicationTest, PacerSleepStaysWithinTheInterval)
{
    FakeTime time;
    FramePacer pacer = time.pacer();
    // A clock that steps back must not turn into a long sleep.
    pacer.beginFrame();
    time.now -= std::chrono::hours(1);
    EXPECT_EQ(pacer.endFrame(16), milliseconds(16));
    EXPECT_EQ(FramePacer::remaining(microseconds(2500), 16), microseconds(13500));
    EXPECT_EQ(FramePacer::remaining(microseconds(-5), 16), milliseconds(16));
    EXPECT_EQ(FramePacer::remaining(microseconds(0), -3), microseconds(0));
}

} // namespace
