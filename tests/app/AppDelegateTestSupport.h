#pragma once

#include "appkit/StandardFolders.h"
#include "platform/GLView.h"
#include "usb/UsbBackend.h"
#include "usb/UsbDeviceContext.h"

#include "../support/ScratchSettings.h"
#include "../support/TempFolder.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

// A window that exists only in memory; the test closes it.
class HeadlessView : public kite::GLView {
public:
    static HeadlessView* create(float width, float height)
    {
        auto* view = new HeadlessView;
        view->setFrameSize(width, height);
        view->autorelease();
        return view;
    }

    void end() override
    {
        if (!closed.exchange(true))
            release();
    }
    bool isReady() override { return !closed; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
    bool windowShouldClose() override { return closed || closeRequested; }
    void* getCocoaWindow() override { return nullptr; }
    void* getNSGLContext() override { return nullptr; }

    // What a user's click on the window's close button does.
    void requestClose() { closeRequested = true; }

private:
    std::atomic<bool> closed{false};
    std::atomic<bool> closeRequested{false};
};

// A USB stack with nothing attached that notes when it was first asked:
// the I/O thread lists devices as soon as it runs.
class EmptyUsbBackend : public UsbBackend {
public:
    using Clock = std::chrono::steady_clock;

    int listDevices(std::vector<std::unique_ptr<UsbPort>>&) override
    {
        if (listings++ == 0)
            firstListing = Clock::now();
        return 0;
    }

    std::atomic<int> listings{0};
    Clock::time_point firstListing;
};

// Documents, caches and settings in a scratch folder, and the build tree's
// resources where the build made them, for the duration of a test.
class ScratchHome {
public:
    ScratchHome()
    {
#ifdef SCOUT_RESOURCE_ROOT
        setenv("MORVANE_SCOUT_RESOURCES", SCOUT_RESOURCE_ROOT, 1);
#endif
        appkit::setStandardFolderOverride(appkit::StandardFolder::Documents, folder / "Documents");
    }
    ~ScratchHome() { appkit::setStandardFolderOverride(appkit::StandardFolder::Documents, ""); }
    ScratchHome(const ScratchHome&) = delete;
    ScratchHome& operator=(const ScratchHome&) = delete;

    // Writes the settings and reads them back as a new process would.
    static void reopenSettings() { kite::test::ScratchSettings::reopen(); }

    std::string historyPath() const { return folder / "Documents/Tobrelin/TEMP/history.db"; }

    kite::test::TempFolder folder;
    kite::test::ScratchSettings settings{folder / "Config", folder / "Caches"};
};
