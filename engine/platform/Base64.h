#pragma once

#include <cstdint>

namespace kite {

// Base64 in the standard alphabet with '=' padding. Buffers handed out come
// from malloc; the caller frees them.

// Decodes text: characters outside the alphabet are skipped, the first '='
// ends the text, a group left incomplete at the end without '=' is dropped.
// Returns the number of bytes in *out, or 0 with *out null when a '=' follows
// a single character of a group or memory runs out.
int base64Decode(const unsigned char* in, uint32_t inLength, unsigned char** out);

// Encodes into a new zero-terminated text in *out (null when memory runs
// out) and returns (inLength + 2) / 3 * 4.
int base64Encode(const unsigned char* in, uint32_t inLength, char** out);

// Decodes into output, which must hold inLength / 4 * 3 + 1 bytes; writes the
// decoded count to *outLength. Returns 0, or 1 for an incomplete group.
int base64DecodeInto(const unsigned char* in, uint32_t inLength, unsigned char* output, uint32_t* outLength);

// Encodes into output, which must hold (inLength + 2) / 3 * 4 + 1 bytes, and
// terminates it; returns the number of characters.
int base64EncodeInto(const unsigned char* in, uint32_t inLength, char* output);

} // namespace kite
