#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// An SSID as a label can show it. An SSID is any 0 to 32 bytes; well-formed
// UTF-8 characters are kept, and every byte that does not start one, or is
// a control character, becomes U+FFFD, so a label always takes the text.
std::string displayableSsid(const uint8_t* bytes, size_t length);

// "00:1a:2b:3c:4d:5e": two lower-case hexadecimal digits per byte.
std::string bssidText(const std::array<uint8_t, 6>& bssid);
