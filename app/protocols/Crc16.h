#pragma once

#include <cstdint>

// CRC-16/ARC: polynomial 0x8005, initial value 0, input and output
// reflected, no final XOR. A null pointer or no bytes give 0.
uint16_t computeCrc16(const uint8_t* data, uint16_t length);
