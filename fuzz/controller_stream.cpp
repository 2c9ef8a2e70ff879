// Feeds arbitrary reads to the device controller's data handler the way the
// demo replay does (no link, no device): reassembly across reads, family
// identification from whatever discover reply turns up, and dispatch by
// packet type, with the connection state moved between reads by the input.
#include "controller/AccessoryCommunicationDelegate.h"
#include "controller/ConnectionEnvironment.h"
#include "state/AppState.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace {

class StillEnvironment : public ConnectionEnvironment {
public:
    int64_t wallClockNow() override { return 1'700'000'000'000; }
    int64_t monotonicNow() override { return 1'700'000'000'000; }
    void sleepMs(int64_t) override {}
    bool isSceneRunning() override { return true; }
    void requestHistoryReload() override {}
};

} // namespace

// Each read is one head byte and up to 63 bytes: bit 7 of the head sets
// the state to the low five bits (modulo 19) first, bit 6 clears the
// identification, and the low six bits give the read's length.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static AppState* state = new AppState;
    ControllerServices services;
    services.appState = state;
    services.environment = std::make_shared<StillEnvironment>();
    services.startThread = false;
    AccessoryCommunicationDelegate controller(services);
    controller.setConnectionState(LinkState::awaitingDiscoverReply);
    size_t i = 0;
    while (i < size) {
        const uint8_t head = data[i++];
        if (head & 0x80)
            controller.setConnectionState(static_cast<LinkState>((head & 0x1F) % linkStateCount));
        if (head & 0x40)
            controller.controllerState().identified = false;
        const size_t length = std::min<size_t>(head & 0x3F, size - i);
        std::vector<unsigned char> read(data + i, data + i + length);
        controller.onDataReceived(nullptr, nullptr, read.data(), static_cast<unsigned>(read.size()));
        i += length;
    }
    return 0;
}
