/*
 * Implements the scan-request, stream-control and sample-reordering calls by handing the matching
 * code or block order to the helpers buildRequest, checkAck and reorderBlocks, with no state of
 * its own.
 */
#include "protocols/StreamingAccessoryProtocol.h"

int StreamingAccessoryProtocol::buildSsidScanRequest(uint8_t* buffer, unsigned size, int,
                                                     const std::vector<uint8_t>&) const
{
    // `size` is the room in the caller's buffer, not the request's length.
    return buildRequest(buffer, size, codeSsid);
}

int StreamingAccessoryProtocol::checkStreamControlAck(const uint8_t* data, unsigned length) const
{
    return checkAck(data, length, 4, codeStreamControl);
}

int StreamingAccessoryProtocol::buildStreamControlCommand(uint8_t* buffer, unsigned size) const
{
    return buildRequest(buffer, size, codeStreamControl);
}

bool StreamingAccessoryProtocol::reorderSamples(float* values, unsigned count, const uint8_t* packetOrder,
                                                unsigned packets) const
{
    return reorderBlocks(values, count, packetOrder, packets);
}
