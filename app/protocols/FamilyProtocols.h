#pragma once

#include <cstdint>
#include <memory>

class AccessoryProtocol;
class SettingsStore;

// The protocol object of a family code from a discover reply (2, 6, 7, 10,
// 11 or 12); null for any other code. The families that authenticate take
// their device key from the file the environment or the store's setting
// names (store may be null).
std::unique_ptr<AccessoryProtocol> createFamilyProtocol(uint8_t familyCode, SettingsStore* store);
