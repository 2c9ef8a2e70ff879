#pragma once

// Incremental MD5 message digest (RFC 1321). The context is a plain value
// owned by the caller: md5Init, any number of md5Append, one md5Finish.

#include <cstdint>

namespace kite {

struct MD5Context {
    uint32_t count[2];        // message length in bits, low word first
    uint32_t abcd[4];         // digest state A, B, C, D
    unsigned char buffer[64]; // input not yet transformed
};

void md5Init(MD5Context* context);
// A length of 0 or less does nothing.
void md5Append(MD5Context* context, const unsigned char* data, int length);
// Writes the 16 digest bytes; the context is not reset.
void md5Finish(MD5Context* context, unsigned char digest[16]);
// The RFC 1321 transform of one 64-byte block.
void md5ProcessBlock(MD5Context* context, const unsigned char block[64]);

} // namespace kite
