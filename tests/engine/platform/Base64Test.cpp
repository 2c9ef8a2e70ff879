/*
 * Checks the base64 encoder and decoder through two wrappers that turn the buffer-and-length
 * results into std::string and free the buffers. Encoder output is compared with what the system's
 * base64 command prints, and the decoder's handling of irregular text is pinned by a table. The
 * last test covers the failing path, with its messages and its count.
 */
#include "platform/Base64.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "../../support/RunCommand.h"

namespace {

std::string encode(const std::string& bytes)
{
    char* out = nullptr;
    const int length = kite::base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                                          static_cast<uint32_t>(bytes.size()), &out);
    // Reads up to the first NUL, so the encoder has to end its text with one, and the returned
    // length must not count it.
    std::string text(out);
    EXPECT_EQ(static_cast<size_t>(length), text.size());
    std::free(out);
    return text;
}

// The decoded bytes, or "<null>" when the decoder gives no buffer.
std::string decode(const std::string& text)
{
    unsigned char* out = nullptr;
    const int length = kite::base64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                                          static_cast<uint32_t>(text.size()), &out);
    if (out == nullptr) {
        EXPECT_EQ(length, 0);
        return "<null>";
    }
    std::string bytes(reinterpret_cast<const char*>(out), static_cast<size_t>(length));
    std::free(out);
    return bytes;
}

} // namespace

TEST(Base64, TestVectorsMatchCoreutils)
{
    for (const std::string input : {"", "f", "fo", "foo", "foob", "fooba", "foobar"}) {
        bool ok = false;
        // Neither printf '%s' nor -w0 adds a newline, so both sides hold exact bytes.
        std::string expected = kite::test::runCommand("printf '%s' '" + input + "' | base64 -w0", &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(encode(input), expected) << input;
        EXPECT_EQ(decode(expected), input) << expected;
    }
    // The explicit length keeps the leading NUL; without it the string would be empty.
    const std::string binary("\0\xff\x10\x80 ", 5);
    EXPECT_EQ(decode(encode(binary)), binary);
}

TEST(Base64, DecoderQuirks)
{
    struct Case {
        const char* text;
        std::string bytes;
    };
    // "Zm==" decodes although the low bits of m are not zero: Z is 25 and m is 38, so 25 * 4 + 38
    // / 16 gives 102, 'f', and the remaining four bits are dropped.
    const Case cases[] = {
        {"Zm9v", "foo"},
        {"Zm==", "f"},
        {"Zm9=", "fo"},
        {"Zm\n9v Zm\r\n9v", "foofoo"}, // blanks anywhere are skipped
        {"Zm9vYg", "foo"},             // a trailing partial group is dropped
        {"=Zm9v", ""},                 // '=' ends the text
        {"Zm9v=Zm9v", "foo"},
        {"Z=", "<null>"}, // '=' after one character of a group
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decode(c.text), c.bytes) << c.text;
    }
}

TEST(Base64, IncompleteGroupReportsOnBothStreams)
{
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_EQ(decode("Zm9vZ="), "<null>");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Base64Utils: error decoding");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "base64Decode: encoding incomplete: at least 2 bits missing");

    unsigned char out[8];
    // Starts at a value the decoder cannot produce here, which shows that the count is stored even
    // when the call fails.
    uint32_t length = 99;
    testing::internal::CaptureStderr();
    EXPECT_EQ(kite::base64DecodeInto(reinterpret_cast<const unsigned char*>("Zm9vZ="), 6, out, &length), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(length, 3u) << "the whole group before stays counted";
}
