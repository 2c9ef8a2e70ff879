#pragma once

#include "records/ScreenLogLevel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class Analytics;
class AppState;
class ConnectionEnvironment;
class DataLogFile;
class SettingsStore;

// What the controller works with. The application passes application();
// tests pass their own state, clock and files, and may keep the thread
// stopped to drive single ticks with runTick(). The delegate holds the one
// copy for its lifetime, and each of its parts keeps a reference to it:
// none of the fields change after construction, so every thread reads them.
struct ControllerServices {
    AppState* appState = nullptr;
    Analytics* analytics = nullptr; // null: no usage records
    DataLogFile* dataLog = nullptr;
    SettingsStore* settingsStore = nullptr; // null: the first connection is not recorded
    std::string dataLogDirectory;           // data logs and kept recordings; empty: appDataDirectory()
    std::shared_ptr<ConnectionEnvironment> environment;
    // Where the protocols write their on-screen lines (the access points an
    // SSID scan found); null drops them.
    std::function<void(ScreenLogLevel level, const std::string& line)> screenLog;
    // The one line that says the link to the instrument is in trouble (its
    // reads fail, its stream stopped), shown until it is called with an
    // empty line once data comes again; null: the line goes to screenLog.
    std::function<void(const std::string& line)> linkTrouble;
    bool startThread = true;

    // The monotonic clock in milliseconds: every interval the controller
    // measures (scan phases, feeds, queries, trigger quiet time) runs on it,
    // so a wall clock set back holds none of them up.
    int64_t now() const;
    // The wall clock in milliseconds since the Unix epoch, for the timeline.
    int64_t wallClockNow() const;
    // A line about the instrument, once: on stderr and on the screen.
    void tell(ScreenLogLevel level, const std::string& line) const;
    // Where data logs and kept recordings go, ending with "/".
    std::string documentsFolder() const;

    // The singletons, the settings store and the system environment. The
    // layers above the controller pass what it reaches of them: the main
    // scene's history reload and the on-screen log.
    static ControllerServices
    application(std::function<void()> reloadHistory = {},
                std::function<void(ScreenLogLevel level, const std::string& line)> screenLog = {},
                std::function<void(const std::string& line)> linkTrouble = {});
};
