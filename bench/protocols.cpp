// Parsing speed of the two largest streamed packets: family 7's 516-byte
// 5 GHz sweep and family 6's 1254-byte power trace. A full-speed USB link
// carries about 1.2 MB/s, that is some 2300 sweeps or 1000 traces a second.
#include "protocols/AccessoryProtocolSondu2.h"
#include "protocols/AccessoryProtocolSondu25.h"
#include "protocols/WireFormat.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <vector>

namespace {

// Stores the float's bit pattern through the wire helper without a bounds check: at + 4 must not
// exceed the size, as with offset 44 in the 56-byte reply.
void putFloat(std::vector<uint8_t>& bytes, size_t at, float value)
{
    wire::writeU32(bytes.data() + at, std::bit_cast<uint32_t>(value));
}

// Builds one discover reply and one sweep by hand, then times only the framing and parsing of that
// same sweep.
void BM_Family7Sweep5GHz(benchmark::State& state)
{
    AccessoryProtocolSondu25 protocol;
    std::vector<uint8_t> discover(56, 0);
    discover[0] = 0xAA;
    discover[1] = 0x60;
    discover[2] = 7;
    discover[8] = discover[9] = discover[10] = 'S';
    putFloat(discover, 24, 0.5f);
    putFloat(discover, 28, -110.0f);
    putFloat(discover, 40, 0.5f);
    putFloat(discover, 44, -110.0f);
    discover[52] = 30;
    protocol.parseDiscoverReply(discover.data(), 56, nullptr);

    std::vector<uint8_t> packet(516);
    packet[0] = 0xAA;
    packet[1] = 0xA0;
    packet[2] = 1;
    // Filler starts after the first four bytes and stays within 20 to 109: index 4 gives 148 % 90
    // = 58, stored as 78.
    for (size_t i = 4; i < packet.size(); ++i)
        packet[i] = static_cast<uint8_t>(20 + (i * 37) % 90);
    float values[768];
    for (auto _ : state) {
        // Outputs start afresh in each pass, so nothing carries over from the previous one.
        unsigned count = 0;
        int band = 0;
        uint8_t index = 255;
        const int length = protocol.getFrameLength(packet.data(), 516);
        // The cast expects a non-negative length, and the 768 passed here must not exceed the size
        // of values.
        protocol.parseSpectrumPacket(packet.data(), static_cast<unsigned>(length), values, 768, &count, &band, &index);
        benchmark::DoNotOptimize(values);
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * 516);
}
BENCHMARK(BM_Family7Sweep5GHz);

// Works like the sweep benchmark: the reply is parsed once, before the loop, and stays out of the
// timing.
void BM_Family6PowerTrace(benchmark::State& state)
{
    AccessoryProtocolSondu2 protocol;
    std::vector<uint8_t> discover(60, 0);
    discover[0] = 0xAA;
    discover[1] = 0x60;
    discover[2] = 6;
    discover[8] = discover[9] = 1;
    putFloat(discover, 36, 0.25f);
    putFloat(discover, 40, -60.0f);
    putFloat(discover, 44, 0.5f);
    putFloat(discover, 48, -120.0f);
    protocol.parseDiscoverReply(discover.data(), 60, nullptr);

    std::vector<uint8_t> packet(1254);
    packet[0] = 0xAA;
    packet[1] = 0x30;
    // Index 20 gives 260 % 256 = 4; as 13 is odd, 256 consecutive bytes hold every value once.
    for (size_t i = 4; i < packet.size(); ++i)
        packet[i] = static_cast<uint8_t>((i * 13) % 256);
    float values[1000];
    for (auto _ : state) {
        unsigned count = 0;
        uint8_t index = 255;
        bool triggered = false;
        const int length = protocol.getFrameLength(packet.data(), 1254);
        protocol.parsePowerPacket(packet.data(), static_cast<unsigned>(length), values, 1000, &count, &index,
                                  &triggered);
        benchmark::DoNotOptimize(values);
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations());
    // Counted from the fixed packet size, not from the length the protocol returns.
    state.SetBytesProcessed(state.iterations() * 1254);
}
BENCHMARK(BM_Family6PowerTrace);

} // namespace
