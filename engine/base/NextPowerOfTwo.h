#pragma once

#include <bit>
#include <cstdint>

namespace kite::utils {

// The smallest power of two not below value; 0 stays 0, and a value above
// the largest 32-bit power of two gives 0.
constexpr uint32_t nextPowerOfTwo(uint32_t value)
{
    return value == 0 || value > (1u << 31) ? 0 : std::bit_ceil(value);
}

} // namespace kite::utils
