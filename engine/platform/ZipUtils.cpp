/*
 * Inflates zlib, gzip and CCZ data into malloc'd buffers and deciphers CCZ bodies. CCZ files are
 * loaded whole and passed to the buffer version, while gzip files are read through zlib's own gz
 * functions. Memory inflation and gzip reading do not know the output size and grow their buffer
 * as they go; CCZ data states its length and gets one allocation. The CCZ key and its keystream
 * are one process-wide object without a lock, so the key must be set before enciphered data is
 * inflated and must not change on another thread meanwhile.
 */
#include "platform/ZipUtils.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "base/ByteOrder.h"
#include "platform/FileUtils.h"

namespace kite {

namespace {

constexpr size_t kGZipChunk = 512 * 1024;
constexpr size_t kCCZHeaderSize = 16;
constexpr size_t kCCZCipherStart = 12;
constexpr uint16_t kCCZMaxPlainVersion = 2;
// Deflate cannot compress better than 1032 to 1, so a body shorter than
// this share of the stated length can never fill it.
constexpr uint64_t kDeflateMaxRatio = 1032;

// The enciphered-CCZ key and the keystream derived from it. The keystream is
// rebuilt lazily after a key part changes.
struct CCZKey {
    static constexpr size_t kStreamWords = 1024;
    uint32_t parts[4] = {0, 0, 0, 0};
    uint32_t stream[kStreamWords] = {};
    bool current = false;

    void set(int index, uint32_t value)
    {
        if (index < 0 || index > 3) {
            return;
        }
        // Setting a part to the value it already has keeps the stream valid. Four changed parts
        // still cost one rebuild, at the next decipherCCZWords.
        if (parts[index] != value) {
            parts[index] = value;
            current = false;
        }
    }

    // Each keystream word mixes the previous one with the key parts in the
    // manner of the XXTEA round function.
    void rebuild()
    {
        constexpr uint32_t kDelta = 0x9E3779B9;
        uint32_t sum = 0;
        uint32_t z = parts[3];
        for (size_t i = 0; i < kStreamWords; ++i) {
            sum += kDelta;
            uint32_t e = (sum >> 2) & 3;
            uint32_t y = parts[(i + 1) & 3];
            // Arithmetic wraps modulo 2^32, and the shifts bind tighter than ^. In the first pass
            // sum is 0x9E3779B9, so e is 2 and the step mixes parts[3] as z, parts[1] as y and
            // parts[2]. Each word depends on the one before, so a change to any term alters the
            // stream and existing data no longer deciphers.
            z += ((z >> 5 ^ y << 2) + (y >> 3 ^ z << 4)) ^ ((sum ^ y) + (parts[(i & 3) ^ e] ^ z));
            stream[i] = z;
        }
        current = true;
    }
};

CCZKey& cczKey()
{
    static CCZKey key;
    return key;
}

// Applies the cipher to the bytes from offset 12 on, as little-endian words.
void decipherBytes(unsigned char* bytes, size_t length)
{
    // The division drops a tail of one to three bytes, which stays as it is: 10 bytes make 2
    // words, and bytes 8 and 9 are not touched. Assembling the words byte by byte gives the same
    // result on hosts of either byte order.
    std::vector<uint32_t> words(length / 4);
    for (size_t i = 0; i < words.size(); ++i) {
        const unsigned char* p = bytes + 4 * i;
        words[i] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    ZipUtils::decipherCCZWords(words.data(), words.size());
    for (size_t i = 0; i < words.size(); ++i) {
        for (int b = 0; b < 4; ++b) {
            bytes[4 * i + b] = static_cast<unsigned char>(words[i] >> (8 * b));
        }
    }
}

} // namespace

int ZipUtils::inflateMemoryWithHint(const unsigned char* in, ssize_t inLength, unsigned char** out, ssize_t* outLength,
                                    ssize_t outLengthHint)
{
    *out = nullptr;
    *outLength = 0;
    if (in == nullptr || inLength < 0 || static_cast<uint64_t>(inLength) > std::numeric_limits<uInt>::max()) {
        return Z_DATA_ERROR;
    }
    // zlib counts output space in a uInt, so the hint is capped there. A hint of zero or less
    // becomes 1, since a size of 0 could never grow by doubling.
    size_t size = static_cast<size_t>(std::clamp<ssize_t>(outLengthHint, 1, std::numeric_limits<uInt>::max()));
    auto* buffer = static_cast<unsigned char*>(std::malloc(size));
    if (buffer == nullptr) {
        return Z_MEM_ERROR;
    }
    *out = buffer;

    z_stream stream{};
    stream.next_in = in;
    stream.avail_in = static_cast<uInt>(inLength);
    stream.next_out = buffer;
    stream.avail_out = static_cast<uInt>(size);
    // 15 selects the largest window, and adding 32 makes zlib detect a zlib or gzip header.
    int status = inflateInit2(&stream, 15 + 32);
    if (status != Z_OK) {
        return status;
    }

    for (;;) {
        status = inflate(&stream, Z_NO_FLUSH);
        if (status == Z_STREAM_END) {
            *outLength = static_cast<ssize_t>(size - stream.avail_out);
            return inflateEnd(&stream);
        }
        if (status == Z_NEED_DICT) {
            // No dictionary can be supplied here, so a stream that asks for one counts as bad
            // data.
            status = Z_DATA_ERROR;
        }
        // Z_BUF_ERROR is not final yet: it can also mean that the output is full, which avail_out
        // tells apart below.
        if (status != Z_OK && status != Z_BUF_ERROR) {
            inflateEnd(&stream);
            return status;
        }
        // zlib stopped with room left: the input ended before the stream did.
        if (stream.avail_out != 0) {
            inflateEnd(&stream);
            return Z_BUF_ERROR;
        }
        if (size > std::numeric_limits<uInt>::max() / 2) {
            inflateEnd(&stream);
            return Z_MEM_ERROR;
        }
        auto* grown = static_cast<unsigned char*>(std::realloc(buffer, size * 2));
        if (grown == nullptr) {
            inflateEnd(&stream);
            // A failed realloc leaves the old block allocated. *out is cleared with it because the
            // shorter overload frees *out after any error.
            std::free(buffer);
            *out = nullptr;
            return Z_MEM_ERROR;
        }
        *out = buffer = grown;
        // The old buffer is exactly full here, so output resumes at its end with as much room
        // again: a full 256 KiB becomes 512 KiB with 256 KiB free. next_out is set anew because
        // realloc may have moved the block.
        stream.next_out = buffer + size;
        stream.avail_out = static_cast<uInt>(size);
        size *= 2;
    }
}

ssize_t ZipUtils::inflateMemoryWithHint(const unsigned char* in, ssize_t inLength, unsigned char** out,
                                        ssize_t outLengthHint)
{
    ssize_t length = 0;
    if (inflateMemoryWithHint(in, inLength, out, &length, outLengthHint) != Z_OK) {
        std::free(*out);
        *out = nullptr;
        return 0;
    }
    return length;
}

ssize_t ZipUtils::inflateMemory(const unsigned char* in, ssize_t inLength, unsigned char** out)
{
    return inflateMemoryWithHint(in, inLength, out, kDefaultInflateBuffer);
}

int ZipUtils::inflateGZipFile(const char* path, unsigned char** out)
{
    *out = nullptr;
    gzFile file = gzopen(FileUtils::getInstance()->getPathForFileOpen(path).c_str(), "rb");
    if (file == nullptr) {
        return -1;
    }
    // Before each read, length + chunk equals total, so a read cannot overrun the buffer: 512 KiB
    // at first, then 1 MiB more in a buffer of 1.5 MiB, then 2 MiB more in one of 3.5 MiB.
    size_t chunk = kGZipChunk;
    size_t total = chunk;
    size_t length = 0;
    auto* buffer = static_cast<unsigned char*>(std::malloc(total));
    bool failed = buffer == nullptr;
    while (!failed) {
        int n = gzread(file, buffer + length, static_cast<unsigned>(chunk));
        if (n < 0) {
            failed = true;
            break;
        }
        length += static_cast<size_t>(n);
        if (n == 0 || static_cast<size_t>(n) < chunk) {
            break;
        }
        chunk *= 2;
        total += chunk;
        // The length is returned as an int, so the buffer may not outgrow one.
        if (total > static_cast<size_t>(std::numeric_limits<int>::max())) {
            failed = true;
            break;
        }
        auto* grown = static_cast<unsigned char*>(std::realloc(buffer, total));
        if (grown == nullptr) {
            failed = true;
            break;
        }
        buffer = grown;
    }
    // gzread hands back what it could of a truncated or damaged file and
    // records the error; such a file is a failure, not a short success.
    int error = Z_OK;
    // The error has to be fetched before gzclose, which frees the state that holds it.
    gzerror(file, &error);
    gzclose(file);
    if (failed || (error != Z_OK && error != Z_STREAM_END)) {
        std::free(buffer);
        return -1;
    }
    *out = buffer;
    // A file that inflates to nothing returns 0 with a buffer the caller still frees, unlike the
    // -1 of a failure.
    return static_cast<int>(length);
}

bool ZipUtils::isGZipFile(const char* path)
{
    Data data = FileUtils::getInstance()->getDataFromFile(path);
    return !data.isNull() && isGZipBuffer(data.getBytes(), static_cast<ssize_t>(data.getSize()));
}

bool ZipUtils::isCCZFile(const char* path)
{
    Data data = FileUtils::getInstance()->getDataFromFile(path);
    return !data.isNull() && isCCZBuffer(data.getBytes(), static_cast<ssize_t>(data.getSize()));
}

int ZipUtils::inflateCCZFile(const char* path, unsigned char** out)
{
    *out = nullptr;
    Data data = FileUtils::getInstance()->getDataFromFile(path);
    if (data.isNull()) {
        return -1;
    }
    return inflateCCZBuffer(data.getBytes(), static_cast<ssize_t>(data.getSize()), out);
}

bool ZipUtils::isGZipBuffer(const unsigned char* buffer, ssize_t length)
{
    return buffer != nullptr && length >= 2 && buffer[0] == 0x1F && buffer[1] == 0x8B;
}

bool ZipUtils::isCCZBuffer(const unsigned char* buffer, ssize_t length)
{
    // The length is compared as a signed value, so a negative one is refused. The 16-byte minimum
    // is what lets inflateCCZBuffer read the header fields and subtract the header size without
    // wrapping.
    return buffer != nullptr && length >= static_cast<ssize_t>(kCCZHeaderSize) && buffer[0] == 'C' &&
           buffer[1] == 'C' && buffer[2] == 'Z' && (buffer[3] == '!' || buffer[3] == 'p');
}

int ZipUtils::inflateCCZBuffer(const unsigned char* buffer, ssize_t length, unsigned char** out)
{
    *out = nullptr;
    if (!isCCZBuffer(buffer, length)) {
        return -1;
    }
    uint16_t type = bytes::readBE16(buffer + 4);
    uint16_t version = bytes::readBE16(buffer + 6);
    bool enciphered = buffer[3] == 'p';
    if (type != 0 || version > (enciphered ? 0 : kCCZMaxPlainVersion)) {
        return -1;
    }

    // Enciphered data is deciphered in a copy, so the caller's bytes stay as
    // they were and a second attempt sees the same input.
    std::vector<unsigned char> deciphered;
    // From here on `body` stands for offset 12, in the caller's bytes or in the deciphered copy.
    // The stated length lies there, inside the enciphered part, while the signature, type and
    // version before it stay readable.
    const unsigned char* body = buffer + kCCZCipherStart;
    if (enciphered) {
        deciphered.assign(body, buffer + length);
        decipherBytes(deciphered.data(), deciphered.size());
        body = deciphered.data();
    }
    uint32_t expected = bytes::readBE32(body);
    uint64_t compressedLength = static_cast<uint64_t>(length) - kCCZHeaderSize;
    // This runs before the allocation, so a damaged length cannot demand a huge buffer for a tiny
    // body. A stated 1,032,000 bytes needs at least 1000 compressed ones: 999 are refused. The
    // second test keeps the result within the int returned.
    if (expected / kDeflateMaxRatio > compressedLength ||
        expected > static_cast<uint32_t>(std::numeric_limits<int>::max())) {
        return -1;
    }
    // malloc(0) may return null, which would pass for a lack of memory, so at least one byte is
    // requested.
    auto* result = static_cast<unsigned char*>(std::malloc(std::max<size_t>(expected, 1)));
    if (result == nullptr) {
        return -1;
    }
    uLongf produced = expected;
    int status = uncompress(result, &produced, body + (kCCZHeaderSize - kCCZCipherStart), compressedLength);
    // uncompress lowers `produced` to what it wrote, so a stream that ends early is caught here
    // even with Z_OK.
    if (status != Z_OK || produced != expected) {
        std::free(result);
        return -1;
    }
    *out = result;
    return static_cast<int>(expected);
}

void ZipUtils::setCCZKeyPart(int index, uint32_t value)
{
    cczKey().set(index, value);
}

void ZipUtils::setCCZKey(uint32_t part0, uint32_t part1, uint32_t part2, uint32_t part3)
{
    CCZKey& key = cczKey();
    key.set(0, part0);
    key.set(1, part1);
    key.set(2, part2);
    key.set(3, part3);
}

void ZipUtils::decipherCCZWords(uint32_t* words, size_t count)
{
    CCZKey& key = cczKey();
    if (!key.current) {
        key.rebuild();
    }
    for (size_t i = 0; i < count; ++i) {
        // The stream repeats after 1024 words, so word 1024 uses stream[0] again. Each call starts
        // at stream[0], so data split over several calls matches a single call only when the
        // splits fall on multiples of 1024 words.
        words[i] ^= key.stream[i % CCZKey::kStreamWords];
    }
}

} // namespace kite
