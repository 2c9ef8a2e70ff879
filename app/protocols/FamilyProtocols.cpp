/*
 * Turns a family code into a new protocol object by searching a constant table that pairs each
 * code with a function creating the matching class.
 */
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

// Returns the base pointer for every class, so that all instances share the Factory signature. The
// object is later deleted through that base, which therefore needs a virtual destructor.
template <typename Protocol>
std::unique_ptr<AccessoryProtocol> make()
{
    return std::make_unique<Protocol>();
}

using Factory = std::unique_ptr<AccessoryProtocol> (*)();

// Each protocol names its own family code, so a code is stated once.
template <typename Protocol>
constexpr std::pair<uint8_t, Factory> family()
{
    return {Protocol::familyCode, make<Protocol>};
}

// Raise the count when adding a family. A count larger than the list would leave entries with code
// 0 and a null factory, which a lookup of 0 would then call.
constexpr std::array<std::pair<uint8_t, Factory>, 6> families{{
    family<AccessoryProtocolSondu>(),
    family<AccessoryProtocolSondu2>(),
    family<AccessoryProtocolSondu25>(),
    family<AccessoryProtocolSondu25_v2>(),
    family<AccessoryProtocolSonduS1G>(),
    family<AccessoryProtocolSondu6E>(),
}};

} // namespace

std::unique_ptr<AccessoryProtocol> createFamilyProtocol(uint8_t familyCode)
{
    // The first match wins, so codes must be distinct; only the matching object is constructed.
    for (const auto& [code, factory] : families)
        if (code == familyCode)
            return factory();
    return nullptr;
}
