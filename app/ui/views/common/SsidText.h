#pragma once

#include "records/Utf8.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// "00:1a:2b:3c:4d:5e": two lower-case hexadecimal digits per byte.
std::string bssidText(const std::array<uint8_t, 6>& bssid);
