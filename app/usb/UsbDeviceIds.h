#pragma once

#include <algorithm>
#include <array>

// The USB ids of the instruments the application talks to. The udev rule in
// res/udev lists the same ids.
struct InstrumentUsbId {
    int vendorId;
    int productId;
};

constexpr int kInstrumentVendorId = 0x26AE;

// The second maker's edition of family 10 (the Tavik Nimbo) keeps that
// maker's own ids; the controller names the edition by them.
constexpr InstrumentUsbId kPartnerEditionUsbId = {0x1DD5, 0xA500};

constexpr std::array<InstrumentUsbId, 5> kInstrumentUsbIds = {{{kInstrumentVendorId, 7},
                                                               {kInstrumentVendorId, 10},
                                                               {kInstrumentVendorId, 11},
                                                               {kInstrumentVendorId, 12},
                                                               kPartnerEditionUsbId}};

// The udev rule that lets the person at the seat open them: its place in the
// source tree, and in the program's resource folder, which `cmake --install`
// puts in PREFIX/share/morvane-scout (so the installed rule is
// PREFIX/share/morvane-scout/udev/60-morvane-scout.rules).
inline constexpr const char* instrumentUdevRule = "res/udev/60-morvane-scout.rules";
inline constexpr const char* instrumentUdevRuleResource = "udev/60-morvane-scout.rules";

inline bool isPartnerEditionUsbId(int vendorId, int productId)
{
    return vendorId == kPartnerEditionUsbId.vendorId && productId == kPartnerEditionUsbId.productId;
}

inline bool isInstrumentUsbId(int vendorId, int productId)
{
    return std::any_of(kInstrumentUsbIds.begin(), kInstrumentUsbIds.end(),
                       [&](const InstrumentUsbId& id) { return id.vendorId == vendorId && id.productId == productId; });
}
