#include "AppDelegate.h"
#include "history/HistoryDatabase.h"
#include "state/AppState.h"

#include "AppDelegateTestSupport.h"
#include "history/HistoryTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

// The whole life of the program on a headless window: the run loop
// launches it, runs frames while the connection, USB I/O and monitor
// threads work, and ends when the window closes after a while.
TEST(AppDelegateThreads, RunLoopLaunchesStreamsTheDemoAndStopsEveryThreadWhenTheWindowCloses)
{
    ScratchHome home;
    auto* backend = new EmptyUsbBackend;
    UsbDeviceContext usb{std::unique_ptr<UsbBackend>(backend)};

    AppDelegate::Seams seams;
    seams.createView = [](const std::string&, const kite::Rect& frame, float, bool) -> kite::GLView* {
        return HeadlessView::create(frame.size.width, frame.size.height);
    };
    seams.closeView = [](kite::GLView* view) { static_cast<HeadlessView*>(view)->requestClose(); };
    seams.usb = &usb;
    seams.closeAfterSeconds = 2.5f;
    const auto launched = std::chrono::steady_clock::now();

    uint64_t ticks = 0;
    {
        AppDelegate app(std::move(seams));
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
