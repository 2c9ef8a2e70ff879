/*
 * Converts between bytes and Base64 text. The Into functions do the work on a buffer the caller
 * sized; base64Decode and base64Encode allocate that buffer with malloc and call them. Decoding
 * gathers four 6-bit values into 24 bits and writes three bytes, while encoding runs the other way
 * and pads the last group. The functions share only constant tables.
 */
#include "platform/Base64.h"

#include <array>
#include <cstdio>
#include <cstdlib>

namespace kite {

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each byte's 6-bit value, or -1 outside the alphabet. Built at compile
// time, so concurrent decoders share it without writing to it.
constexpr std::array<int8_t, 256> sextets = [] {
    std::array<int8_t, 256> table{};
    // 0 is the value of 'A', so bytes outside the alphabet need a negative mark.
    table.fill(-1);
    for (int i = 0; i < 64; ++i) {
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<int8_t>(i);
    }
    return table;
}();

} // namespace

int base64DecodeInto(const unsigned char* in, uint32_t inLength, unsigned char* output, uint32_t* outLength)
{
    uint32_t accumulator = 0;
    int pending = 0;
    uint32_t written = 0;
    int result = 0;
    for (uint32_t i = 0; i < inLength; ++i) {
        const unsigned char c = in[i];
        if (c == '=') {
            if (pending == 1) {
                std::fputs("base64Decode: encoding incomplete: at least 2 bits missing", stderr);
                result = 1;
            } else if (pending == 2) {
                // The accumulator was shifted once more after the second character, so the byte
                // lies at bits 10-17: "TQ==" gives 78848 >> 10 = 77, 'M'.
                output[written++] = static_cast<unsigned char>(accumulator >> 10);
            } else if (pending == 3) {
                // Three characters fill the upper 18 of 24 bits, which hold two whole bytes:
                // "TWE=" gives "Ma".
                output[written++] = static_cast<unsigned char>(accumulator >> 16);
                output[written++] = static_cast<unsigned char>(accumulator >> 8);
            }
            break;
        }
        if (sextets[c] < 0) {
            continue;
        }
        accumulator += static_cast<uint32_t>(sextets[c]);
        if (++pending == 4) {
            output[written++] = static_cast<unsigned char>(accumulator >> 16);
            output[written++] = static_cast<unsigned char>(accumulator >> 8);
            output[written++] = static_cast<unsigned char>(accumulator);
            accumulator = 0;
            pending = 0;
        } else {
            accumulator <<= 6;
        }
    }
    *outLength = written;
    return result;
}

int base64Decode(const unsigned char* in, uint32_t inLength, unsigned char** out)
{
    // The extra byte is needed when a short group ends in '=': "AA=" has length 3, and 3 / 4 * 3
    // is 0, yet it decodes to one byte.
    auto* buffer = static_cast<unsigned char*>(std::malloc(inLength / 4 * 3 + 1));
    *out = buffer;
    if (buffer == nullptr) {
        return 0;
    }
    uint32_t length = 0;
    if (base64DecodeInto(in, inLength, buffer, &length) != 0) {
        std::fputs("Base64Utils: error decoding", stdout);
        std::free(buffer);
        *out = nullptr;
        return 0;
    }
    // Empty input also returns 0, but with a buffer the caller must free; a null *out is what
    // marks failure.
    return static_cast<int>(length);
}

int base64EncodeInto(const unsigned char* in, uint32_t inLength, char* output)
{
    char* p = output;
    uint32_t i = 0;
    // Adding to i, not subtracting from inLength, keeps lengths 0 and 1 from wrapping below zero.
    // "Man" is 0x4D616E, whose sextets 19, 22, 5 and 46 give "TWFu".
    for (; i + 2 < inLength; i += 3) {
        const uint32_t triple = (uint32_t{in[i]} << 16) | (uint32_t{in[i + 1]} << 8) | in[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6) {
            *p++ = alphabet[(triple >> shift) & 0x3F];
        }
    }
    if (const uint32_t rest = inLength - i; rest > 0) {
        // The absent bytes count as zero bits: a lone 'M' gives sextets 19 and 16, then two pads,
        // "TQ==".
        const uint32_t triple = (uint32_t{in[i]} << 16) | (rest == 2 ? uint32_t{in[i + 1]} << 8 : 0);
        *p++ = alphabet[(triple >> 18) & 0x3F];
        *p++ = alphabet[(triple >> 12) & 0x3F];
        *p++ = rest == 2 ? alphabet[(triple >> 6) & 0x3F] : '=';
        *p++ = '=';
    }
    *p = '\0';
    return static_cast<int>(p - output);
}

int base64Encode(const unsigned char* in, uint32_t inLength, char** out)
{
    const int length = static_cast<int>((uint64_t{inLength} + 2) / 3 * 4);
    *out = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
    if (*out != nullptr) {
        base64EncodeInto(in, inLength, *out);
    }
    // The length is returned even when malloc failed, so callers must test *out.
    return length;
}

} // namespace kite
