#pragma once

// The 16-byte header of PKM files, which hold ETC1 data: "PKM 10", format 0,
// then big-endian 16-bit encoded width and height (rounded up to multiples
// of 4) and width and height.

#include <cstddef>
#include <cstdint>

namespace kite {

constexpr size_t kPKMHeaderSize = 16;

// The header needs kPKMHeaderSize bytes.
bool pkmIsValid(const uint8_t* header);
uint32_t pkmGetWidth(const uint8_t* header);
uint32_t pkmGetHeight(const uint8_t* header);
void pkmFormatHeader(uint8_t* header, uint32_t width, uint32_t height);

} // namespace kite
