#pragma once

#include "protocols/AccessoryProtocol.h"

#include <cstdint>

// The 64-byte access-point records that families 6 and 7 send in a type-7
// packet: byte 2 of the packet is the record count, the records follow from
// byte 4. A record is valid when its bytes sum to 0 modulo 256.
namespace ssid {

inline constexpr unsigned recordSize = 64;
inline constexpr unsigned headerSize = 4;

// 0 when the packet holds all the records its header announces, else the
// parser status.
int checkPacket(const uint8_t* data, unsigned length);

inline unsigned recordCount(const uint8_t* packet) { return packet[2]; }
inline const uint8_t* record(const uint8_t* packet, unsigned i) { return packet + headerSize + i * recordSize; }

bool checksumValid(const uint8_t* record);

// Prints the checksum failure of record i on the standard output.
void reportChecksumFailure(unsigned i);

// An access point with the fields both families read the same way: SSID
// (a hidden network's cleared), BSSID, level, network type, band, width and
// secondary channel, channel, security, cipher and maximum rate. Protocols
// and segments are left to the family.
std::unique_ptr<AccessPoint> commonFields(const uint8_t* record);

uint16_t channelFlags(const uint8_t* record);
int securityFromFlags(uint32_t flags);
int cipherFromFlags(uint32_t flags);

// "%d) <ssid> CH: %d BW:%d SB:%d Alt: %d %d Sec %d Enc: %d", the line both
// families write per record to the on-screen log.
std::string logLine(unsigned index, const AccessPoint& ap);

} // namespace ssid
