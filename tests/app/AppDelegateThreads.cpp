#include "AppDelegate.h"
#include "base/Director.h"
#include "base/Scheduler.h"
#include "history/HistoryDatabase.h"
#include "state/AppState.h"

#include "AppDelegateTestSupport.h"
#include "history/HistoryTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

// The whole life of the program on a headless window: the run loop
// launches it, runs frames while the connection, USB I/O and monitor
// threads work, and ends when the window closes after a while and once the
// threads have done what the test looks for.
TEST(AppDelegateThreads, RunLoopLaunchesStreamsTheDemoAndStopsEveryThreadWhenTheWindowCloses)
{
    ScratchHome home;
    auto* backend = new EmptyUsbBackend;
    UsbDeviceContext usb{std::unique_ptr<UsbBackend>(backend)};

    AppDelegate::Seams seams;
    seams.createView = [](const std::string&, const kite::Rect& frame, float, bool) -> kite::GLView* {
        return HeadlessView::create(frame.size.width, frame.size.height);
    };
    AppDelegate* running = nullptr;
    // The close comes after its time, and then at the first frame at which
    // the monitor has ticked, the I/O thread has looked for instruments and
    // the demo has recorded; only threads that never get there reach the
    // bound.
    const auto worked = [&] {
        if (running->monitorTickCount() < 10 || backend->listings == 0)
            return false;
#ifdef SCOUT_RESOURCE_ROOT
        // A read while the writer holds the file gives nothing: a later
        // frame asks again.
        if (!std::filesystem::exists(home.historyPath()))
            return false;
        const std::string sweeps =
            HistorySql(home.historyPath()).value("SELECT COUNT(*) FROM EVENTS WHERE event_type = 2");
        return !sweeps.empty() && std::stoi(sweeps) > 0;
#else
        return true;
#endif
    };
    seams.closeView = [&](kite::GLView* view) {
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        kite::Director::getInstance()->getScheduler()->schedule(
            [&, view, bound](float) {
                if (worked() || std::chrono::steady_clock::now() > bound)
                    static_cast<HeadlessView*>(view)->requestClose();
            },
            &usb, 0.1f, false, "closeOnceWorked");
    };
    seams.usb = &usb;
    seams.closeAfterSeconds = 2.5f;
    const auto launched = std::chrono::steady_clock::now();

    uint64_t ticks = 0;
    {
        AppDelegate app(std::move(seams));
        running = &app;
        EXPECT_EQ(app.run(), 0);
        EXPECT_FALSE(app.isMonitorRunning());
        EXPECT_EQ(app.communication, nullptr);
        EXPECT_EQ(app.communicationDelegate, nullptr);
        ticks = app.monitorTickCount();
    }
    const double runSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - launched).count();
    EXPECT_GE(runSeconds, 2.5);
    EXPECT_GE(ticks, 10u);

    // The I/O thread looked for instruments, but not in the first second.
    ASSERT_GT(backend->listings, 0);
    EXPECT_GE(std::chrono::duration<double>(backend->firstListing - launched).count(), 1.0);

#ifdef SCOUT_RESOURCE_ROOT
    // The demo's sweeps went into the live history.
    HistorySql history(home.historyPath());
    EXPECT_GT(std::stoi(history.value("SELECT COUNT(*) FROM EVENTS WHERE event_type = 2")), 0);
#endif
}

} // namespace
