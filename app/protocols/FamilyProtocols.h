#pragma once

#include <cstdint>
#include <memory>

class AccessoryProtocol;

// The protocol object of a family code from a discover reply (2, 6, 7, 10,
// 11 or 12); null for any other code. Making one reads no file: the
// families that authenticate are given their secrets when an instrument
// asks for it.
std::unique_ptr<AccessoryProtocol> createFamilyProtocol(uint8_t familyCode);
