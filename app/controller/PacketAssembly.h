#pragma once

#include <cstdint>
#include <vector>

class AccessoryProtocol;

// A sweep or power trace that the instrument sends in several packets:
// the values gathered so far, in arrival order, and the index of each
// packet they came from. Touched only by the thread that feeds the data
// handler.
struct PacketAssembly {
    std::vector<float> values;
    std::vector<uint8_t> packetIndices;

    void clear()
    {
        values.clear();
        packetIndices.clear();
    }

    // Adds the values of packet packetIndex of a sweep of packetsPerSweep
    // packets; true once the sweep is complete, values then holding it in
    // bin order. The measurement packet handling calls it.
    bool add(const float* packetValues, unsigned count, uint8_t packetIndex, unsigned packetsPerSweep,
             const AccessoryProtocol& protocol);
};
