/*
 * Checks the incremental MD5 functions against published digests and the system's md5sum command.
 * Each message is hashed twice, once in a single append and once byte by byte, because buffering
 * of partial blocks must not affect the digest. A context has to go through init, appends and
 * finish in that order.
 */
#include "base/MD5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <unistd.h>

#include "../../support/RunCommand.h"

namespace {

std::string hex(const unsigned char digest[16])
{
    std::string s;
    char two[3];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        s += two;
    }
    return s;
}

std::string digestWhole(const std::string& message)
{
    kite::MD5Context context;
    kite::md5Init(&context);
    kite::md5Append(&context, reinterpret_cast<const unsigned char*>(message.data()), static_cast<int>(message.size()));
    unsigned char digest[16];
    kite::md5Finish(&context, digest);
    return hex(digest);
}

std::string digestByteByByte(const std::string& message)
{
    kite::MD5Context context;
    kite::md5Init(&context);
    for (char c : message)
        kite::md5Append(&context, reinterpret_cast<const unsigned char*>(&c), 1);
    unsigned char digest[16];
    kite::md5Finish(&context, digest);
    return hex(digest);
}

std::string md5sum(const std::string& message)
{
    // mkstemp overwrites the X characters in place, so the path must be a writable array.
    char path[] = "/tmp/kite-md5-XXXXXX";
    int fd = mkstemp(path);
    // A fatal ASSERT cannot be used in a function that returns a value.
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, message.data(), message.size()), static_cast<ssize_t>(message.size()));
    close(fd);
    std::string out = kite::test::runCommand(std::string("md5sum ") + path);
    unlink(path);
    // md5sum prints 32 hex digits followed by the file name, which is cut off.
    return out.substr(0, 32);
}

} // namespace

TEST(MD5, RfcSuiteWholeAndByteByByte)
{
    const std::pair<std::string, std::string> suite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [message, expected] : suite) {
        EXPECT_EQ(md5sum(message), expected) << message;
        EXPECT_EQ(digestWhole(message), expected) << message;
        EXPECT_EQ(digestByteByByte(message), expected) << message;
    }
}

TEST(MD5, BlockBoundariesAgreeWithMd5sum)
{
    // Padding adds one byte and an 8-byte length, so 55 bytes just fill a 64-byte block (55 + 1 +
    // 8) and 56 spill into a second. 119 and 120 do the same one block later.
    for (size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u, 1000u}) {
        std::string message;
        // Yields printable characters from '!' to 'z'. The pattern repeats every 90 bytes, so
        // successive 64-byte blocks differ.
        for (size_t i = 0; i < length; ++i)
            message += static_cast<char>('!' + (i * 7) % 90);
        std::string expected = md5sum(message);
        EXPECT_EQ(digestWhole(message), expected) << length;
        EXPECT_EQ(digestByteByByte(message), expected) << length;
    }
}

TEST(MD5, EmptyAndNegativeAppendsChangeNothing)
{
    kite::MD5Context context;
    kite::md5Init(&context);
    const unsigned char byte = 'a';
    kite::md5Append(&context, &byte, 1);
    kite::MD5Context before = context;
    kite::md5Append(&context, &byte, 0);
    kite::md5Append(&context, &byte, -5);
    EXPECT_EQ(context.count[0], before.count[0]);
    EXPECT_EQ(context.count[1], before.count[1]);
    unsigned char digest[16];
    kite::md5Finish(&context, digest);
    // Still the digest of the single byte "a".
    EXPECT_EQ(hex(digest), "0cc175b9c0f1b6a831c399e269772661");
}
