#pragma once

// Whether two settings records hold the same bytes: the whole record, or
// its first count bytes where the rest is padding or not stored.

#include <cstddef>
#include <cstring>

namespace kite::test {

template <typename T>
bool sameBytes(const T& a, const T& b, std::size_t count = sizeof(T))
{
    return std::memcmp(&a, &b, count) == 0;
}

} // namespace kite::test
