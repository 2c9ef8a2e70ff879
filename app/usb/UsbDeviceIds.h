#pragma once

#include <algorithm>
#include <array>

// The USB ids of the instruments the application talks to. The udev rule in
// res/udev lists the same ids.
constexpr int kInstrumentVendorId = 0x26AE;
constexpr std::array<int, 4> kInstrumentProductIds = {7, 10, 11, 12};

inline bool isInstrumentUsbId(int vendorId, int productId) {
    return vendorId == kInstrumentVendorId &&
           std::find(kInstrumentProductIds.begin(), kInstrumentProductIds.end(), productId) !=
               kInstrumentProductIds.end();
}
