/*
 * Maps a family code to a newly made protocol object, handing the configured authentication
 * secrets to the families whose constructors take them.
 */
#include "device/FamilyProtocols.h"

#include "device/AccessoryProtocolSondu.h"
#include "device/AccessoryProtocolSondu2.h"
#include "device/AccessoryProtocolSondu25.h"
#include "device/AccessoryProtocolSondu25_v2.h"
#include "device/AccessoryProtocolSondu6E.h"
#include "device/AccessoryProtocolSonduS1G.h"

#include <array>
#include <utility>

namespace {

// Ignores the store, but keeps the parameter so that both templates fit the one Factory signature.
template <typename Protocol>
std::unique_ptr<AccessoryProtocol> make(SettingsStore*)
{
    return std::make_unique<Protocol>();
}

template <typename Protocol>
std::unique_ptr<AccessoryProtocol> makeAuthenticated(SettingsStore* store)
{
    return std::make_unique<Protocol>(configuredAuthenticationSecrets(store));
}

using Factory = std::unique_ptr<AccessoryProtocol> (*)(SettingsStore*);

// The size must follow the number of entries: a spare slot would be filled with code 0 and a null
// factory, which a lookup of 0 would call.
constexpr std::array<std::pair<uint8_t, Factory>, 6> families{{
    {2, make<AccessoryProtocolSondu>},
    {6, make<AccessoryProtocolSondu2>},
    {7, make<AccessoryProtocolSondu25>},
    {10, makeAuthenticated<AccessoryProtocolSondu25_v2>},
    {11, make<AccessoryProtocolSonduS1G>},
    {12, makeAuthenticated<AccessoryProtocolSondu6E>},
}};

} // namespace

std::unique_ptr<AccessoryProtocol> createFamilyProtocol(uint8_t familyCode, SettingsStore* store)
{
    for (const auto& [code, factory] : families)
        if (code == familyCode)
            return factory(store);
    // An unknown code yields null, which the caller has to check for.
    return nullptr;
}
