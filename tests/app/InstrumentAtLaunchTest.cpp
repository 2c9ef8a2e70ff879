// The application in-process over a scripted instrument: what the person is
// told when the instrument found on USB cannot be used.
#include "AppDelegate.h"
#include "base/Director.h"
#include "protocols/DeviceAuthentication.h"
#include "records/UserDefaultStore.h"
#include "state/AppState.h"
#include "ui/scene/ScreenLog.h"
#include "usb/AccessoryCommunication.h"

#include "AppDelegateTestSupport.h"
#include "controller/ControllerHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// One launch with the real controller thread and USB I/O thread over one
// scripted instrument, which answers each command by its code.
class InstrumentAtLaunchTest : public ::testing::Test {
protected:
    InstrumentAtLaunchTest()
    {
        ::unsetenv(authenticationSecretsEnvironment);
        UserDefaultStore().setStringForKey(authenticationSecretsKey, "");
        instrument->onWrite = [answers = answers](ScriptedInstrument& s, const unsigned char* bytes, int length) {
            if (length < 3)
                return;
            if (const auto found = answers->find(bytes[2]); found != answers->end())
                s.reads.push_back({UsbSuccess, found->second});
        };
    }

    void TearDown() override
    {
        if (app && kite::Director::getInstance()->getOpenGLView()) {
            kite::Director::getInstance()->end();
            kite::Director::getInstance()->mainLoop();
        }
        app.reset();
        ::unsetenv(authenticationSecretsEnvironment);
        UserDefaultStore().setStringForKey(authenticationSecretsKey, "");
    }

    // Launches, runs the first frame (the controller works only while the
    // main scene runs) and starts the USB link at once.
    void launch()
    {
        AppDelegate::Seams seams;
        seams.createView = [](const std::string&, const kite::Rect& frame, float, bool) {
            return HeadlessView::create(frame.size.width, frame.size.height);
        };
        seams.closeView = [](kite::GLView* v) { static_cast<HeadlessView*>(v)->requestClose(); };
        seams.usb = &usb;
        app.emplace(seams);
        app->initContextAttributes();
        ASSERT_TRUE(app->applicationDidFinishLaunching());
        kite::Director::getInstance()->mainLoop();
        app->communication->start();
    }

    void answer(uint8_t code, std::vector<unsigned char> bytes)
    {
        instrument->with([&] { (*answers)[code] = std::move(bytes); });
    }

    static std::list<std::string> shown() { return AppState::getInstance()->screenLog.load()->lineTexts(); }
    static size_t shownWith(const std::string& part)
    {
        size_t count = 0;
        for (const std::string& line : shown())
            count += line.find(part) != std::string::npos;
        return count;
    }
    static std::string allShown()
    {
        std::string text;
        for (const std::string& line : shown())
            text += line + "\n";
        return text;
    }

    int opens() const { return instrument->with([&] { return instrument->opens; }); }
    int listed() const { return *listings; }

    // Takes the instrument off the bus for two listings and puts it back.
    void replug(const std::function<void()>& meanwhile = {})
    {
        instrument->with([&] { instrument->attached = false; });
        const int before = listed();
        ASSERT_TRUE(ControllerRig::waitUntil([&] { return listed() >= before + 2; }));
        if (meanwhile)
            meanwhile();
        instrument->with([&] { instrument->attached = true; });
    }

    ScratchHome home;
    std::shared_ptr<ScriptedInstrument> instrument = instrumentWithProduct(12);
    std::shared_ptr<std::map<uint8_t, std::vector<unsigned char>>> answers =
        std::make_shared<std::map<uint8_t, std::vector<unsigned char>>>();
    std::shared_ptr<std::atomic<int>> listings = std::make_shared<std::atomic<int>>(0);
    UsbDeviceContext usb{std::make_unique<ScriptedBackend>(std::vector{instrument}, listings)};
    std::optional<AppDelegate> app;
};

// An instrument Linux lets only root open (no udev rule): the screen names
// it, libusb's reason and the rule that mends it, once however often the
// link tries; another reason is named by libusb's text; each time it is
// plugged in again it is tried and said again, and it opens once it can.
TEST_F(InstrumentAtLaunchTest, AnInstrumentThatCannotBeOpenedIsSaidOnTheScreen)
{
    instrument->with([&] { instrument->openResult.openResult = UsbErrorAccess; });
    launch();
    const std::string refused =
        "The analyzer found on USB (USB 26ae:000c, bus 1, device 5) cannot be opened: Access denied "
        "(insufficient permissions)";
    ASSERT_TRUE(ControllerRig::waitUntil([&] { return shownWith(refused) == 1; })) << allShown();
    EXPECT_EQ(shownWith("without the udev rule res/udev/60-morvane-scout.rules"), 1u) << allShown();
    const int tried = opens();
    ASSERT_TRUE(ControllerRig::waitUntil([&] { return opens() >= tried + 3; }));
    EXPECT_EQ(shownWith("cannot be opened"), 1u) << "said once, however often tried";

    replug([&] { instrument->with([&] { instrument->openResult.openResult = UsbErrorBusy; }); });
    ASSERT_TRUE(ControllerRig::waitUntil([&] { return shownWith("cannot be opened: Resource busy") == 1; }))
        << allShown();
    EXPECT_EQ(shownWith("udev"), 1u) << "only a missing permission is mended by the rule";

    replug([&] { instrument->with([&] { instrument->openResult.openResult = UsbSuccess; }); });
    EXPECT_TRUE(ControllerRig::waitUntil([&] { return AppState::getInstance()->deviceConnected.load(); }));
    EXPECT_EQ(shownWith("cannot be opened"), 2u);
}

} // namespace
