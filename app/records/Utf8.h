#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Number of UTF-8 characters before the first NUL byte (or the end):
// ASCII bytes and lead bytes count, continuation bytes and 0xF8-0xFF do not.
size_t utf8Length(const std::string& text);

// The bytes of up to count UTF-8 characters starting at character first.
// A character cut short by the end of the text is returned as far as it
// goes; a start beyond the last character gives "".
std::string utf8Substring(const std::string& text, size_t first, size_t count);

// An SSID (any 0 to 32 bytes) or other outside text as a label can show it:
// well-formed UTF-8 characters are kept, and every byte that does not start
// one, or is a control character, becomes U+FFFD, so a label always takes
// the text.
std::string displayableSsid(const uint8_t* bytes, size_t length);

// Whether an SSID names no network: a hidden network sends none (length 0)
// or, as many access points do, as many zero bytes as its name is long.
bool isHiddenSsid(const uint8_t* bytes, size_t length);
