#include "protocols/DeviceAuthentication.h"
#include "../../support/LoggedLines.h"
#include "console/Log.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Made-up values: the instruments' own are never part of the repository.
AuthenticationSecrets madeUpSecrets()
{
    AuthenticationSecrets s;
    s.key = {0x1357, 0x2468, 0x9ABC, 0xDEF0, 0x0F1E, 0x2D3C, 0x4B5A, 0x6978};
    s.roundConstant = 0x7C15;
    s.answerAddend = 0x21;
    return s;
}

using kite::test::keepLoggedLine;
using kite::test::loggedLines;

TEST(AuthenticationCipher, DecryptInvertsEncryptForAnyKey)
{
    AuthenticationSecrets zero;
    AuthenticationSecrets ones;
    ones.key.fill(0xFFFF);
    ones.roundConstant = 0xFFFF;
    AuthenticationSecrets plain = madeUpSecrets();
    const std::array<uint8_t, 8> blocks[] = {
        {0, 0, 0, 0, 0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {1, 2, 3, 4, 5, 6, 7, 8}};
    for (const AuthenticationSecrets& s : {zero, ones, plain})
        for (const auto& original : blocks) {
            std::array<uint8_t, 8> block = original;
            encryptAuthenticationBlock(block.data(), s);
            decryptAuthenticationBlock(block.data(), s);
            EXPECT_EQ(block, original);
        }
}

// A vector worked out independently of this code, with the words read
// little-endian: a fault in the byte order, the round function or the order
// of the steps shows here, where a round trip cannot.
TEST(AuthenticationCipher, KnownBlock)
{
    std::array<uint8_t, 8> block{1, 2, 3, 4, 5, 6, 7, 8};
    encryptAuthenticationBlock(block.data(), madeUpSecrets());
    EXPECT_EQ(block, (std::array<uint8_t, 8>{0xBA, 0x88, 0xB1, 0xE3, 0xD7, 0xE0, 0xAA, 0xFE}));
}

TEST(DeviceAuthentication, AnswerIsEncryptedChallengePlusAddend)
{
    const AuthenticationSecrets s = madeUpSecrets();
    std::array<uint8_t, 16> plain{};
    for (int i = 0; i < 16; ++i)
        plain[i] = static_cast<uint8_t>(0xF0 + i);
    std::array<uint8_t, 16> encrypted = plain;
    encryptAuthenticationBlock(encrypted.data(), s);
    encryptAuthenticationBlock(encrypted.data() + 8, s);

    DeviceAuthentication auth(s);
    auth.takeChallenge(encrypted.data());
    EXPECT_EQ(auth.challenge(), plain);

    uint8_t first[20] = {}, second[20] = {};
    ASSERT_EQ(auth.buildResponse(first, 20), 20);
    ASSERT_EQ(auth.buildResponse(second, 20), 20);
    EXPECT_EQ(0, std::memcmp(first, second, 20));
    EXPECT_EQ(first[0], 0xAA);
    EXPECT_EQ(first[1], 0x14);
    EXPECT_EQ(first[2], 0);
    EXPECT_EQ(first[3], 0);
    decryptAuthenticationBlock(first + 4, s);
    decryptAuthenticationBlock(first + 12, s);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(first[4 + i], static_cast<uint8_t>(plain[i] + 0x21)) << i; // wraps past 0xFF
}

// The secrets file is read only once an instrument asks to be
// authenticated, after its discover reply brought the challenge: secrets
// given then answer that challenge as if they had been there from the start.
TEST(DeviceAuthentication, SecretsGivenAfterTheChallengeAnswerIt)
{
    const AuthenticationSecrets s = madeUpSecrets();
    std::array<uint8_t, 16> encrypted{};
    for (int i = 0; i < 16; ++i)
        encrypted[i] = static_cast<uint8_t>(3 * i + 1);
    DeviceAuthentication early(s);
    early.takeChallenge(encrypted.data());
    DeviceAuthentication late(std::nullopt);
    late.takeChallenge(encrypted.data());
    late.useSecrets(s);
    uint8_t expected[20], answer[20];
    ASSERT_EQ(early.buildResponse(expected, 20), 20);
    ASSERT_EQ(late.buildResponse(answer, 20), 20);
    EXPECT_EQ(0, std::memcmp(expected, answer, 20));
}

TEST(DeviceAuthentication, ShortBufferWritesNothing)
{
    DeviceAuthentication auth(madeUpSecrets());
    uint8_t buffer[20];
    std::memset(buffer, 0x5A, sizeof buffer);
    EXPECT_EQ(auth.buildResponse(buffer, 19), -1);
    EXPECT_EQ(auth.buildResponse(nullptr, 20), -1);
    for (uint8_t b : buffer)
        EXPECT_EQ(b, 0x5A);
}

// Why there are no secrets is said by what reads them (no file named, or
// the named file's reason): the answer alone says nothing that could
// contradict it.
TEST(DeviceAuthentication, WithoutSecretsOnlyTheAnswerFailsAndSaysNothing)
{
    const uint8_t challenge[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    DeviceAuthentication auth(std::nullopt);
    auth.takeChallenge(challenge);
    EXPECT_EQ(0, std::memcmp(auth.challenge().data(), challenge, 16));

    loggedLines.clear();
    kite::setLogForwarder(keepLoggedLine);
    uint8_t buffer[20];
    EXPECT_EQ(auth.buildResponse(buffer, 20), -1);
    EXPECT_EQ(auth.buildResponse(buffer, 20), -1);
    kite::setLogForwarder(nullptr);
    EXPECT_TRUE(loggedLines.empty());
}

TEST(DeviceAuthentication, StatusPackets)
{
    struct Case {
        std::vector<uint8_t> bytes;
        int result;
        bool accepted;
    };
    const Case cases[] = {
        {{0xAA, 0x00, 0x53, 0x00}, 0, true},   {{0xAA, 0x1F, 0x53}, -2, false},
        {{0xAA, 0x00, 0x46, 0x00}, 0, false},  {{0xAA, 0x20, 0x53, 0x00}, -4, false},
        {{0xAB, 0x00, 0x53, 0x00}, -1, false},
    };
    for (const Case& c : cases) {
        bool accepted = false;
        EXPECT_EQ(DeviceAuthentication::parseStatus(c.bytes.data(), static_cast<unsigned>(c.bytes.size()), &accepted),
                  c.result);
        EXPECT_EQ(accepted, c.accepted);
    }
    EXPECT_EQ(DeviceAuthentication::parseStatus(nullptr, 4, nullptr), -3);
    const uint8_t ok[] = {0xAA, 0x00, 0x53, 0x00};
    EXPECT_EQ(DeviceAuthentication::parseStatus(ok, 4, nullptr), 0);
}

} // namespace
