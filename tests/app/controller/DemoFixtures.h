#pragma once

#include "controller/DemoFiles.h"
#include "protocols/AccessoryProtocolSondu.h"
#include "protocols/AccessoryProtocolSondu2.h"
#include "protocols/AccessoryProtocolSondu25.h"
#include "protocols/AccessoryProtocolSondu25_v2.h"
#include "protocols/AccessoryProtocolSondu6E.h"
#include "protocols/AccessoryProtocolSonduS1G.h"
#include "records/HardwareInfo.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// The resource root the build writes the demo packet files into.
inline std::string demoResourceRoot() { return SCOUT_RESOURCE_ROOT; }

inline std::vector<uint8_t> readDemoFile(const std::string& name)
{
    std::ifstream in(demoResourceRoot() + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The family each demo model's discover file must name.
inline constexpr uint8_t demoModelFamilies[] = {2, 6, 7, 11, 11, 10, 12};

inline std::unique_ptr<AccessoryProtocol> protocolForFamily(uint8_t family)
{
    switch (family) {
    case 2:
        return std::make_unique<AccessoryProtocolSondu>();
    case 6:
        return std::make_unique<AccessoryProtocolSondu2>();
    case 7:
        return std::make_unique<AccessoryProtocolSondu25>();
    case 10:
        return std::make_unique<AccessoryProtocolSondu25_v2>(std::nullopt);
    case 11:
        return std::make_unique<AccessoryProtocolSonduS1G>();
    case 12:
        return std::make_unique<AccessoryProtocolSondu6E>(std::nullopt);
    default:
        return nullptr;
    }
}

// A demo model's protocol object and hardware record, from its discover file.
struct DemoIdentity {
    std::unique_ptr<AccessoryProtocol> protocol;
    HardwareInfo hardware;
    int status = -100;
};

inline DemoIdentity identifyDemoModel(int model)
{
    DemoIdentity id;
    id.protocol = protocolForFamily(demoModelFamilies[model]);
    std::vector<uint8_t> reply = readDemoFile(demoDiscoverFile(*demoModelFor(model)));
    if (id.protocol)
        id.status = id.protocol->parseDiscoverReply(reply.data(), static_cast<unsigned>(reply.size()), &id.hardware);
    return id;
}

#include "controller/AccessoryCommunicationDelegate.h"
#include "controller/ConnectionEnvironment.h"
#include "platform/FileUtils.h"
#include "state/AppState.h"

// A clock the test moves; sleeps only advance it. nowMs is the monotonic
// clock; the wall clock reads it shifted by wallClockStepMs, which a test
// sets to move the wall clock alone.
class DemoClock : public ConnectionEnvironment {
public:
    int64_t nowMs = 1'700'000'000'000;
    int64_t wallClockStepMs = 0;
    int reloads = 0;

    int64_t wallClockNow() override { return nowMs + wallClockStepMs; }
    int64_t monotonicNow() override { return nowMs; }
    void sleepMs(int64_t milliseconds) override { nowMs += milliseconds; }
    bool isSceneRunning() override { return true; }
    void requestHistoryReload() override { ++reloads; }
};

// A controller without thread over a state of its own (or the one given,
// such as the application's, which the views read) and its own clock,
// reading the demo files from a resource root.
struct DemoRig {
    std::shared_ptr<DemoClock> clock = std::make_shared<DemoClock>();
    std::unique_ptr<AppState> ownState;
    AppState& app;
    std::unique_ptr<AccessoryCommunicationDelegate> delegate;

    explicit DemoRig(int model, const std::string& root = demoResourceRoot(), AppState* state = nullptr)
        : ownState(state ? nullptr : std::make_unique<AppState>()), app(state ? *state : *ownState)
    {
        kite::FileUtils::getInstance()->setDefaultResourceRootPath(root);
        kite::FileUtils::getInstance()->purgeCachedEntries();
        ControllerServices services;
        services.appState = &app;
        services.environment = clock;
        services.startThread = false;
        delegate = std::make_unique<AccessoryCommunicationDelegate>(services);
        app.demoSettings.demoModel = static_cast<uint8_t>(model);
    }
    ~DemoRig()
    {
        kite::FileUtils::getInstance()->setDefaultResourceRootPath(demoResourceRoot());
        kite::FileUtils::getInstance()->purgeCachedEntries();
    }

    DeviceControllerState& controller() { return delegate->controllerState(); }

    // Where the data handler leaves the demo once a model's discover reply
    // is taken: its hardware record and protocol, identified, streaming.
    void streamAs(int model)
    {
        DemoIdentity id = identifyDemoModel(model);
        app.hardware = id.hardware;
        controller().replaceProtocol(std::shared_ptr<AccessoryProtocol>(std::move(id.protocol)));
        controller().identified = true;
        controller().state = LinkState::requestStream;
    }

    // One demo tick, then the tick's 50 ms pacing.
    void tick(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            delegate->runDemoTick();
            clock->nowMs += 50;
        }
    }
};
