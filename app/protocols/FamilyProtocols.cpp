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
std::unique_ptr<AccessoryProtocol> make()
{
    return std::make_unique<Protocol>();
}

using Factory = std::unique_ptr<AccessoryProtocol> (*)();

constexpr std::array<std::pair<uint8_t, Factory>, 6> families{{
    {2, make<AccessoryProtocolSondu>},
    {6, make<AccessoryProtocolSondu2>},
    {7, make<AccessoryProtocolSondu25>},
    {10, make<AccessoryProtocolSondu25_v2>},
    {11, make<AccessoryProtocolSonduS1G>},
    {12, make<AccessoryProtocolSondu6E>},
}};

} // namespace

std::unique_ptr<AccessoryProtocol> createFamilyProtocol(uint8_t familyCode)
{
    for (const auto& [code, factory] : families)
        if (code == familyCode)
            return factory();
    return nullptr;
}
