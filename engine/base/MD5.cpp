/*
 * Computes MD5 digests over input that arrives in pieces of any size. md5Init sets the start
 * state, md5Append counts the bits and feeds full 64-byte blocks to md5ProcessBlock, and md5Finish
 * pads the message and writes the state out. Between calls the buffer holds the 0 to 63 bytes that
 * do not yet fill a block; their number is derived from the bit count, not stored.
 */
#include "base/MD5.h"

#include <cstring>

#include "base/ByteOrder.h"

namespace kite {

namespace {

// The sine-derived constants of the 64 steps: floor(abs(sin(i + 1)) * 2^32).
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Left-rotation amounts, four per round.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// n must be 1 to 31, since a shift by 32 is undefined; kShift stays within 4 to 23.
constexpr uint32_t rotl(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

void writeLE32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<unsigned char>(v >> (8 * i));
    }
}

} // namespace

void md5Init(MD5Context* context)
{
    context->count[0] = context->count[1] = 0;
    context->abcd[0] = 0x67452301;
    context->abcd[1] = 0xefcdab89;
    context->abcd[2] = 0x98badcfe;
    context->abcd[3] = 0x10325476;
}

void md5ProcessBlock(MD5Context* context, const unsigned char block[64])
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
        x[i] = bytes::readLE32(block + 4 * i);
    }

    uint32_t a = context->abcd[0], b = context->abcd[1], c = context->abcd[2], d = context->abcd[3];
    for (int i = 0; i < 64; ++i) {
        int round = i / 16;
        uint32_t f;
        int k;
        switch (round) {
        case 0:
            f = (b & c) | (~b & d);
            k = i;
            break;
        case 1:
            f = (b & d) | (c & ~d);
            // Each round reads all 16 words in its own order: here steps 16, 17 and 18 take words
            // 1, 6 and 11.
            k = (5 * i + 1) % 16;
            break;
        case 2:
            f = b ^ c ^ d;
            k = (3 * i + 5) % 16;
            break;
        default:
            f = c ^ (b | ~d);
            k = (7 * i) % 16;
            break;
        }
        uint32_t t = d;
        d = c;
        c = b;
        b = b + rotl(a + f + kSine[i] + x[k], kShift[round][i % 4]);
        a = t;
    }
    context->abcd[0] += a;
    context->abcd[1] += b;
    context->abcd[2] += c;
    context->abcd[3] += d;
}

void md5Append(MD5Context* context, const unsigned char* data, int length)
{
    if (length <= 0) {
        return;
    }
    const unsigned char* p = data;
    int left = length;
    // Bytes already waiting in the buffer: the bit count divided by 8, modulo 64. It must be read
    // before the count is updated.
    int offset = static_cast<int>((context->count[0] >> 3) & 63);
    uint32_t bits = static_cast<uint32_t>(length) << 3;

    context->count[1] += static_cast<uint32_t>(length) >> 29;
    context->count[0] += bits;
    // The low word wrapped around, so carry one into the high word.
    if (context->count[0] < bits) {
        context->count[1]++;
    }

    if (offset != 0) {
        int copy = offset + left > 64 ? 64 - offset : left;
        std::memcpy(context->buffer + offset, p, static_cast<size_t>(copy));
        if (offset + copy < 64) {
            return;
        }
        p += copy;
        left -= copy;
        md5ProcessBlock(context, context->buffer);
    }
    // Full blocks are transformed straight from the caller's data, without passing through the
    // buffer.
    for (; left >= 64; p += 64, left -= 64) {
        md5ProcessBlock(context, p);
    }
    if (left > 0) {
        std::memcpy(context->buffer, p, static_cast<size_t>(left));
    }
}

void md5Finish(MD5Context* context, unsigned char digest[16])
{
    static const unsigned char kPad[64] = {0x80};
    unsigned char count[8];
    // The length is saved before padding, because md5Append counts the padding as well.
    writeLE32(count, context->count[0]);
    writeLE32(count + 4, context->count[1]);
    // Pads with 0x80 and zeros until 8 bytes are left in a block for the length. A 3-byte message
    // gets 53 bytes (3 + 53 + 8 = 64); a 56-byte one gets 64 and ends at 128.
    md5Append(context, kPad, static_cast<int>(((55 - (context->count[0] >> 3)) & 63) + 1));
    md5Append(context, count, 8);
    for (int i = 0; i < 4; ++i) {
        writeLE32(digest + 4 * i, context->abcd[i]);
    }
}

} // namespace kite
