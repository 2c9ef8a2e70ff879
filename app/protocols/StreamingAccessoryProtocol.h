#pragma once

#include "protocols/AccessoryProtocol.h"

// What the streaming families with the plain access-point scan share: the
// three-byte SSID-scan request and stream-control command, the four-byte
// stream-control acknowledgement, and one packet per sweep or trace, placed
// as blocks.
class StreamingAccessoryProtocol : public AccessoryProtocol {
public:
    // The plain request ignores mode and channels.
    int buildSsidScanRequest(uint8_t* buffer, unsigned size, int mode,
                             const std::vector<uint8_t>& channels) const override;
    int getSsidScanRequestSize() const override { return 3; }

    int checkStreamControlAck(const uint8_t* data, unsigned length) const override;
    int buildStreamControlCommand(uint8_t* buffer, unsigned size) const override;
    int getStreamControlCommandSize() const override { return 3; }

    bool reorderSamples(float* values, unsigned count, const uint8_t* packetOrder, unsigned packets) const override;
};
