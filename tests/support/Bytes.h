#pragma once

// The byte strings tests build file and packet images from, joined with +.

#include <vector>

namespace kite::test {

using Bytes = std::vector<unsigned char>;

inline Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace kite::test
