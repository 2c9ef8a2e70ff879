// Feeds arbitrary bytes to the beacon parser. The first byte is the channel
// the frame was received on; the rest is the frame. Every record that comes
// out is described and run through the channel arithmetic. The seeds in
// corpus/beacon are frames made by tests/app/radio/make_beacons.py, each
// after its channel byte.
#include "radio/AccessPoint.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    // A copy of exactly the frame's length, so any read past it is caught.
    const std::vector<uint8_t> frame(data + 1, data + size);
    std::unique_ptr<AccessPoint> ap(
        AccessPoint::fromBeaconFrame(frame.data(), static_cast<unsigned>(frame.size()), data[0]));
    AccessPoint::findInformationElement(frame.data(), static_cast<unsigned>(frame.size()), data[0]);
    if (!ap) {
        return 0;
    }
    if (ap->ssidLength > AccessPoint::kMaxSsidLength) {
        __builtin_trap();
    }
    volatile size_t sink = ap->description().size();
    float low = 0, high = 0;
    uint16_t first = 0, last = 0;
    sink = sink + ap->frequencyRange(&low, &high) + ap->channelRange(&first, &last);
    sink = sink + ap->occupiedChannels().size() + ap->overlappingChannels().size();
    (void)sink;
    return 0;
}
