#include "protocols/FamilyProtocols.h"

#include "protocols/AccessoryProtocolSondu.h"
#include "protocols/AccessoryProtocolSondu2.h"
#include "protocols/AccessoryProtocolSondu25.h"
#include "protocols/AccessoryProtocolSondu25_v2.h"
#include "protocols/AccessoryProtocolSondu6E.h"
#include "protocols/AccessoryProtocolSonduS1G.h"

#include <array>
#include <utility>

namespace {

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
    return nullptr;
}
