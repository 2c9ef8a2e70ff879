#include "controller/PacketAssembly.h"

#include "protocols/AccessoryProtocol.h"

#include <algorithm>

bool PacketAssembly::add(const float* packetValues, unsigned count, uint8_t packetIndex, unsigned packetsPerSweep,
                         const AccessoryProtocol& protocol)
{
    if (packetIndex == 0 && !packetIndices.empty())
        clear();
    if (packetIndex >= packetsPerSweep)
        return false;
    // A repeated index would fill its bins twice and leave another packet's
    // bins to chance. Once a sweep is complete every index is held, so the
    // packets that follow wait for the next index 0 instead of completing
    // the same sweep again with extra values.
    if (std::find(packetIndices.begin(), packetIndices.end(), packetIndex) != packetIndices.end())
        return false;
    packetIndices.push_back(packetIndex);
    if (packetValues != nullptr)
        values.insert(values.end(), packetValues, packetValues + count);
    if (packetIndices.size() < packetsPerSweep)
        return false;
    protocol.reorderSamples(values.data(), static_cast<unsigned>(values.size()), packetIndices.data(),
                            static_cast<unsigned>(packetIndices.size()));
    return true;
}
