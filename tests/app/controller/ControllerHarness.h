#pragma once

#include "../protocols/Packets.h"
#include "../usb/AccessoryCommunicationHarness.h"

#include "controller/AccessoryCommunicationDelegate.h"
#include "controller/ConnectionEnvironment.h"
#include "history/HistoryDatabase.h"
#include "protocols/DeviceAuthentication.h"
#include "services/DataLogFile.h"
#include "state/AppState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A clock that moves only when the connection thread sleeps (or the test
// says so); a real pause of realSleepMs per sleep keeps a running thread
// from racing ahead of the USB I/O thread. `time` is the monotonic clock;
// the wall clock reads it shifted by wallClockStep, which a test sets to
// move the wall clock alone, as a time correction does.
class FakeConnectionEnvironment : public ConnectionEnvironment {
public:
    std::atomic<int64_t> time{1'700'000'000'000};
    std::atomic<int64_t> wallClockStep{0};
    std::atomic<bool> sceneRunning{true};
    std::atomic<int> historyReloads{0};
    std::atomic<int> sleeps{0};
    std::atomic<int> realSleepMs{0};

    int64_t wallClockNow() override { return time + wallClockStep; }
    int64_t monotonicNow() override { return time; }
    void sleepMs(int64_t milliseconds) override
    {
        // The time first: a test that reads the count and then the time
        // never sees a sleep counted whose time is yet to come.
        time += milliseconds;
        ++sleeps;
        if (realSleepMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(realSleepMs));
    }
    bool isSceneRunning() override { return sceneRunning; }
    void requestHistoryReload() override
    {
        ++historyReloads;
        if (onHistoryReload)
            onHistoryReload();
    }
    // Heard on the controller's thread as each reload is asked for.
    std::function<void()> onHistoryReload;
};

// The command codes (byte 2 of what is written) the tests answer for.
inline constexpr uint8_t discoverCode = 3;
inline constexpr uint8_t settingsCode = 2;
inline constexpr uint8_t spectrumCode = 5;
inline constexpr uint8_t streamControlCode = 6;
inline constexpr uint8_t ssidCode = 7;

// The answers of a scripted instrument, by the command code in byte 2 of
// what is written: each answer is held until the test releases it.
struct InstrumentAnswers {
    std::map<uint8_t, std::vector<unsigned char>> byCode;
    std::vector<ScriptedRead> held;
};

// A history file in a fresh temporary folder, removed afterwards.
struct TemporaryFolder {
    TemporaryFolder()
    {
        path = std::filesystem::temp_directory_path() /
               ("controller-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
        std::filesystem::create_directories(path);
    }
    ~TemporaryFolder() { std::filesystem::remove_all(path); }
    static int& counter()
    {
        static int next = 0;
        return next;
    }
    std::filesystem::path path;
};

// A device controller with its thread stopped, bound to the real USB link
// over one scripted instrument, driven one tick at a time. It works on a
// state of its own, or on the one given (the application's, for a test of
// what the menus see).
struct ControllerRig {
    // sceneRunning is set before the thread starts, so that a thread started
    // without a scene never runs a tick.
    // Other instruments plugged in are listed after the first.
    explicit ControllerRig(int productId = 7, bool startThread = false, bool sceneRunning = true,
                           AppState* sharedState = nullptr,
                           const std::vector<std::shared_ptr<ScriptedInstrument>>& others = {})
        : instrument(instrumentWithProduct(productId)), listings(std::make_shared<std::atomic<int>>(0)),
          context(std::make_unique<ScriptedBackend>(listed(others), listings)), link(&context),
          environment(std::make_shared<FakeConnectionEnvironment>()),
          ownState(sharedState ? nullptr : std::make_unique<AppState>()), state(sharedState ? *sharedState : *ownState)
    {
        environment->sceneRunning = sceneRunning;
        answers = std::make_shared<InstrumentAnswers>();
        std::shared_ptr<InstrumentAnswers> replies = answers;
        instrument->onWrite = [replies](ScriptedInstrument&, const unsigned char* bytes, int length) {
            if (length < 3)
                return;
            auto found = replies->byCode.find(bytes[2]);
            if (found != replies->byCode.end())
                replies->held.push_back({UsbSuccess, found->second});
        };
        ControllerServices services;
        services.appState = &state;
        services.dataLog = &dataLog;
        services.dataLogDirectory = documents.path.string() + "/";
        services.environment = environment;
        services.screenLog = [this](ScreenLogLevel, const std::string& line) {
            std::lock_guard<std::mutex> lock(screenLinesMutex);
            screenLines.push_back(line);
        };
        services.linkTrouble = [this](const std::string& line) {
            std::lock_guard<std::mutex> lock(screenLinesMutex);
            troubleLine = line;
            if (!line.empty())
                troubleSaid.push_back(line);
        };
        services.startThread = startThread;
        controller = std::make_unique<AccessoryCommunicationDelegate>(services);
        controller->registerCallbacks(link);
    }

    std::vector<std::shared_ptr<ScriptedInstrument>>
    listed(const std::vector<std::shared_ptr<ScriptedInstrument>>& others)
    {
        std::vector<std::shared_ptr<ScriptedInstrument>> all{instrument};
        all.insert(all.end(), others.begin(), others.end());
        return all;
    }

    ~ControllerRig()
    {
        link.stop();
        controller.reset();
    }

    // The link's reopen pauses timed on the test's clock, which moves only
    // as the test ticks; before attach.
    void timeReopensOnTestClock()
    {
        link.setClock([environment = environment] {
            return std::chrono::steady_clock::time_point(std::chrono::milliseconds(environment->time.load()));
        });
    }

    // Starts the link and waits until the controller holds the device.
    bool attach()
    {
        link.start();
        return waitUntil([&] { return controller->isDeviceAttached(); });
    }

    void answer(uint8_t code, std::vector<unsigned char> bytes)
    {
        instrument->with([&] { answers->byCode[code] = std::move(bytes); });
    }
    void silence(uint8_t code)
    {
        instrument->with([&] { answers->byCode.erase(code); });
    }

    // Gives the instrument bytes to send, as one read.
    void send(std::vector<unsigned char> bytes) { instrument->queueRead(UsbSuccess, std::move(bytes)); }

    static bool waitUntil(const std::function<bool()>& condition)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Waits until the I/O thread has written what was queued and handled
    // every read given to it.
    void settle()
    {
        for (int round = 0; round < 2; ++round) {
            waitUntil([&] { return instrument->with([&] { return instrument->reads.empty(); }); });
            const int calls = instrument->with([&] { return instrument->readCalls; });
            waitUntil([&] { return instrument->with([&] { return instrument->readCalls; }) >= calls + 4; });
        }
    }

    // Waits until the I/O thread has read more times (while the link opens
    // the device again, until it has).
    void waitForReads(int more)
    {
        const int calls = instrument->with([&] { return instrument->readCalls; });
        waitUntil([&] { return instrument->with([&] { return instrument->readCalls; }) >= calls + more; });
    }

    // One tick of 100 ms, the instrument's replies handled as they come:
    // after it the I/O thread writes what was queued, then reads what the
    // instrument answered. Lighter than step(), for runs of many seconds.
    void tickAnswered()
    {
        controller->runTick();
        environment->time += 100;
        waitForReads(2);
        if (instrument->with([&] { return !answers->held.empty(); })) {
            releaseAnswers();
            waitForReads(2);
        }
    }

    void releaseAnswers()
    {
        instrument->with([&] {
            for (ScriptedRead& read : answers->held)
                instrument->reads.push_back(std::move(read));
            answers->held.clear();
        });
    }

    void note(LinkState s)
    {
        if (trace.empty() || trace.back() != s)
            trace.push_back(s);
    }

    // One tick of 100 ms: the state right after it, then the state once
    // the instrument's answers have been handled.
    void step()
    {
        controller->runTick();
        environment->time += 100;
        note(controller->getConnectionState());
        settle();
        releaseAnswers();
        settle();
        note(controller->getConnectionState());
    }

    // Steps until the state is reached (at most maxTicks ticks).
    bool stepUntil(LinkState wanted, int maxTicks = 200)
    {
        for (int i = 0; i < maxTicks; ++i) {
            if (controller->getConnectionState() == wanted)
                return true;
            step();
        }
        return controller->getConnectionState() == wanted;
    }

    std::vector<unsigned char> written()
    {
        return instrument->with([&] { return instrument->written; });
    }
    void clearWritten()
    {
        instrument->with([&] { instrument->written.clear(); });
    }

    std::shared_ptr<ScriptedInstrument> instrument;
    // How often the link listed the devices: it does so while it has none open.
    std::shared_ptr<std::atomic<int>> listings;
    UsbDeviceContext context;
    AccessoryCommunication link;
    std::shared_ptr<FakeConnectionEnvironment> environment;
    std::shared_ptr<InstrumentAnswers> answers;
    std::unique_ptr<AppState> ownState;
    AppState& state;
    // Where data logs and kept recordings go.
    TemporaryFolder documents;
    // What the controller said on screen.
    std::mutex screenLinesMutex;
    std::vector<std::string> screenLines;
    // The line that says the link is in trouble (empty: none shown), and
    // every such line said.
    std::string troubleLine;
    std::vector<std::string> troubleSaid;
    DataLogFile dataLog;
    std::unique_ptr<AccessoryCommunicationDelegate> controller;
    std::vector<LinkState> trace;
};

// Discover replies of the families the tests speak.
inline std::vector<unsigned char> subGhzDiscoverReply()
{
    Packet p(40, {0xAA, 0x60, 11, 4, 2, 0, 0, 0, 'S', 'S'});
    for (int i = 0; i < 12; ++i)
        p.set(12 + i, static_cast<uint8_t>(0x0A + i));
    p.setFloat(24, 0.5f).setFloat(28, -120.0f).set(36, 20);
    return p.bytes;
}

inline std::vector<unsigned char> polledDiscoverReply()
{
    Packet p(68, {0xAA, 0x60, 2, 9, 3, 0xEE, 4, 100, 1, 1, 21, 22});
    p.setFloat(44, 0.5f).setFloat(48, -80.0f);
    p.set(64, 40);
    return p.bytes;
}

inline std::vector<unsigned char> kelpDiscoverReply()
{
    Packet p(72, {0xAA, 0x60, 10, 3, 1, 0, 0, 0, 'S', 'S', 'S'});
    p.setFloat(24, 0.5f).setFloat(28, -120.0f).set(36, 20);
    p.setFloat(40, 0.25f).setFloat(44, -110.0f).set(52, 40);
    return p.bytes;
}

inline std::vector<unsigned char> sixEDiscoverReply()
{
    Packet p(68, {0xAA, 0x60, 12, 2, 3});
    p.setFloat(20, 0.5f).setFloat(24, -120.0f).set(32, 20);
    p.setFloat(36, 0.25f).setFloat(40, -110.0f).set(48, 40);
    return p.bytes;
}

inline const std::vector<unsigned char> settingsAck{0xAA, 0x40, 0x00};
inline const std::vector<unsigned char> streamControlAck{0xAA, 0xC0, 0x04, 0x00};

inline std::vector<unsigned char> dualBandDiscoverReply()
{
    Packet p(56, {0xAA, 0x60, 7, 5, 1, 0, 0, 0, 'S', 'S', 'S'});
    p.setFloat(24, 0.5f).setFloat(28, -110.0f).set(36, 30);
    p.setFloat(40, 0.25f).setFloat(44, -100.0f).set(52, 41);
    return p.bytes;
}

// A device-key file named by the environment for the scope's lifetime.
struct ConfiguredDeviceKey {
    ConfiguredDeviceKey()
    {
        std::ofstream(file()) << "key = 1 2 3 4 5 6 7 8\nround = 0x9E37\naddend = 7\n";
        ::setenv(authenticationSecretsEnvironment, file().c_str(), 1);
    }
    ~ConfiguredDeviceKey() { ::unsetenv(authenticationSecretsEnvironment); }
    std::string file() const { return (folder.path / "device-key").string(); }
    TemporaryFolder folder;
};

// How often the sequence occurs in the bytes.
inline int occurrences(const std::vector<unsigned char>& bytes, const std::vector<unsigned char>& sequence)
{
    int n = 0;
    for (auto it = bytes.begin(); (it = std::search(it, bytes.end(), sequence.begin(), sequence.end())) != bytes.end();
         ++it)
        ++n;
    return n;
}

inline bool startsWith(const std::vector<LinkState>& trace, const std::vector<LinkState>& expected)
{
    return trace.size() >= expected.size() && std::equal(expected.begin(), expected.end(), trace.begin());
}

inline std::string describe(const std::vector<LinkState>& trace)
{
    std::string text;
    for (LinkState s : trace)
        text += std::string(linkStateName(s)) + " ";
    return text;
}
