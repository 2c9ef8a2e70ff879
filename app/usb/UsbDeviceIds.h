#pragma once

#include <algorithm>
#include <array>

// The USB ids of the instruments the application talks to. The udev rule in
// res/udev lists the same ids.
constexpr int kInstrumentVendorId = 0x26AE;
constexpr std::array<int, 4> kInstrumentProductIds = {7, 10, 11, 12};

// The udev rule that lets the person at the seat open them, as the README
// installs it.
inline constexpr const char* instrumentUdevRule = "res/udev/60-morvane-scout.rules";

inline bool isInstrumentUsbId(int vendorId, int productId)
{
    return vendorId == kInstrumentVendorId && std::find(kInstrumentProductIds.begin(), kInstrumentProductIds.end(),
                                                        productId) != kInstrumentProductIds.end();
}
