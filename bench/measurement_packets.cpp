// The device thread's cost per measurement packet, history insert included:
// a family-6 2.4 GHz sweep (260 bytes) and a family-6 power packet of 1000
// samples in the rolling view (kept 1 in 26 at 1 s per division). Live
// sweeps arrive every 200 ms and power packets every 100 ms, so each must
// stay far below a millisecond.
#include "controller/AccessoryCommunicationDelegate.h"
#include "controller/ConnectionEnvironment.h"
#include "history/HistoryDatabase.h"
#include "protocols/AccessoryProtocolSondu2.h"
#include "protocols/WireFormat.h"
#include "state/AppState.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

void putFloat(std::vector<uint8_t>& bytes, size_t at, float value)
{
    wire::writeU32(bytes.data() + at, std::bit_cast<uint32_t>(value));
}

std::vector<uint8_t> discoverReply()
{
    std::vector<uint8_t> reply(60, 0);
    reply[0] = 0xAA;
    reply[1] = 0x60;
    reply[2] = AccessoryProtocolSondu2::familyCode;
    reply[9] = 1; // power
    putFloat(reply, 36, 0.25f);
    putFloat(reply, 40, 3.0f);
    putFloat(reply, 44, 0.5f);
    putFloat(reply, 48, -120.0f);
    reply[56] = 60;
    return reply;
}

// A controller without its thread, fed one packet type over and over,
// writing into a fresh live history file.
class Bench {
public:
    Bench()
    {
        char pattern[] = "/tmp/measurement-bench-XXXXXX";
        folder_ = mkdtemp(pattern);
        auto protocol = std::make_shared<AccessoryProtocolSondu2>();
        const std::vector<uint8_t> reply = discoverReply();
        protocol->parseDiscoverReply(reply.data(), static_cast<unsigned>(reply.size()), &state_.hardware);
        state_.liveHistory->create(folder_ + "/history.db");
        state_.liveHistory->insertHardwareInfo();
        state_.liveHistory->insertAppState(false);

        ControllerServices services;
        services.appState = &state_;
        services.environment = systemConnectionEnvironment();
        services.startThread = false;
        delegate_ = std::make_unique<AccessoryCommunicationDelegate>(services);
        delegate_->controllerState().replaceProtocol(protocol);
        delegate_->controllerState().identified = true;
    }
    ~Bench()
    {
        delegate_.reset();
        state_.liveHistory->close();
        std::filesystem::remove_all(folder_);
    }

    AppState& state() { return state_; }
    AccessoryCommunicationDelegate& delegate() { return *delegate_; }

private:
    std::string folder_;
    AppState state_;
    std::unique_ptr<AccessoryCommunicationDelegate> delegate_;
};

void BM_SpectrumSweepPerPacket(benchmark::State& run)
{
    Bench bench;
    bench.state().commonSettings.displayMode = DisplayMode::spectrum;
    std::vector<uint8_t> packet(AccessoryProtocolSondu2::spectrumPacketLength);
    packet[0] = 0xAA;
    packet[1] = 0xA0;
    for (size_t i = 4; i < packet.size(); ++i)
        packet[i] = static_cast<uint8_t>(60 + (i * 37) % 120);
    for (auto _ : run)
        bench.delegate().handleSpectrumPacket(packet.data(), static_cast<int>(packet.size()));
    run.SetItemsProcessed(run.iterations());
}
BENCHMARK(BM_SpectrumSweepPerPacket);

void BM_RollingPowerPacket(benchmark::State& run)
{
    Bench bench;
    bench.state().commonSettings.displayMode = DisplayMode::power;
    bench.state().powerSettings.timeScaleIndex = 0; // 1 s per division: rolling, k = 25
    std::vector<uint8_t> packet(AccessoryProtocolSondu2::powerPacketLength);
    packet[0] = 0xAA;
    packet[1] = 0x20;
    for (size_t i = 4; i < packet.size(); ++i)
        packet[i] = static_cast<uint8_t>((i * 13) % 200);
    for (auto _ : run)
        bench.delegate().handlePowerPacket(packet.data(), static_cast<int>(packet.size()));
    run.SetItemsProcessed(run.iterations());
}
BENCHMARK(BM_RollingPowerPacket);

} // namespace
