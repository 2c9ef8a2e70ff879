/*
 * Answers an instrument's challenge with a block cipher and reads the status it sends back.
 * takeChallenge() stores the encrypted bytes untouched; buildResponse() decrypts them through
 * challenge(), adds the addend to each byte and encrypts the sums again. Because decryption waits
 * until then, the secrets may arrive after the challenge, but both must be in place before an
 * answer is built.
 */
#include "protocols/DeviceAuthentication.h"

#include "protocols/AccessoryProtocol.h"
#include "protocols/WireFormat.h"
#include "records/SettingsStore.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr unsigned rounds = 16;

// Assembled from single bytes, so neither the host's byte order nor the buffer's alignment
// matters: 34 12 gives 0x1234.
uint16_t readLe(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void writeLe(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Every step wraps to 16 bits, as both directions must get the same value. With x = 1, a = 2, b =
// 3 and sum = 4 the parts are 18, 5 and 3, and their XOR is 20.
uint16_t mix(uint16_t x, uint16_t a, uint16_t b, uint16_t sum)
{
    const uint16_t left = static_cast<uint16_t>((x << 4) + a);
    const uint16_t middle = static_cast<uint16_t>(x + sum);
    const uint16_t right = static_cast<uint16_t>((x >> 5) + b);
    return static_cast<uint16_t>(left ^ middle ^ right);
}

} // namespace

void encryptAuthenticationBlock(uint8_t* block, const AuthenticationSecrets& s)
{
    uint16_t w[4] = {readLe(block), readLe(block + 2), readLe(block + 4), readLe(block + 6)};
    const auto& k = s.key;
    uint16_t sum = 0;
    for (unsigned r = 0; r < rounds; ++r) {
        sum = static_cast<uint16_t>(sum + s.roundConstant);
        // Each word is changed using its neighbour's latest value: w[0] uses w[3] of the round
        // before, while w[1] to w[3] use words already updated in this round. Decryption depends
        // on this exact order.
        w[0] = static_cast<uint16_t>(w[0] + mix(w[3], k[0], k[1], sum));
        w[1] = static_cast<uint16_t>(w[1] + mix(w[0], k[2], k[3], sum));
        w[2] = static_cast<uint16_t>(w[2] + mix(w[1], k[4], k[5], sum));
        w[3] = static_cast<uint16_t>(w[3] + mix(w[2], k[6], k[7], sum));
    }
    for (unsigned i = 0; i < 4; ++i)
        writeLe(block + 2 * i, w[i]);
}

void decryptAuthenticationBlock(uint8_t* block, const AuthenticationSecrets& s)
{
    uint16_t w[4] = {readLe(block), readLe(block + 2), readLe(block + 4), readLe(block + 6)};
    const auto& k = s.key;
    // The sum encryption ends with, modulo 65536: a round constant of 0x1234 gives 0x12340, kept
    // as 0x2340.
    uint16_t sum = static_cast<uint16_t>(rounds * s.roundConstant);
    for (unsigned r = 0; r < rounds; ++r) {
        // Undoes a round from its last step to its first, so each mix() sees the same neighbour as
        // in encryption. The sum is lowered only after all four words have used it.
        w[3] = static_cast<uint16_t>(w[3] - mix(w[2], k[6], k[7], sum));
        w[2] = static_cast<uint16_t>(w[2] - mix(w[1], k[4], k[5], sum));
        w[1] = static_cast<uint16_t>(w[1] - mix(w[0], k[2], k[3], sum));
        w[0] = static_cast<uint16_t>(w[0] - mix(w[3], k[0], k[1], sum));
        sum = static_cast<uint16_t>(sum - s.roundConstant);
    }
    for (unsigned i = 0; i < 4; ++i)
        writeLe(block + 2 * i, w[i]);
}

AuthenticationSecretsSource configuredAuthenticationSecretsSource(SettingsStore* store)
{
    // Being set is enough for the variable to win: the settings store is then not asked, even if
    // the variable's value is empty.
    if (const char* env = std::getenv(authenticationSecretsEnvironment); env != nullptr)
        return {env, authenticationSecretsEnvironment};
    if (store != nullptr)
        return {store->getStringForKey(authenticationSecretsKey, ""), authenticationSecretsKey};
    return {};
}

DeviceAuthentication::DeviceAuthentication(std::optional<AuthenticationSecrets> secrets) : secrets_(std::move(secrets))
{}

// The caller must supply 16 readable bytes; a new challenge overwrites the one before.
void DeviceAuthentication::takeChallenge(const uint8_t* encrypted)
{
    std::copy(encrypted, encrypted + challengeSize, encryptedChallenge_.begin());
}

std::array<uint8_t, DeviceAuthentication::challengeSize> DeviceAuthentication::challenge() const
{
    // Decrypts a copy, so the stored challenge stays encrypted and can be decrypted again with
    // other secrets.
    std::array<uint8_t, challengeSize> plain = encryptedChallenge_;
    if (secrets_) {
        decryptAuthenticationBlock(plain.data(), *secrets_);
        decryptAuthenticationBlock(plain.data() + 8, *secrets_);
    }
    return plain;
}

int DeviceAuthentication::buildResponse(uint8_t* buffer, unsigned size)
{
    if (buffer == nullptr || size < responseSize)
        return buildFailed;
    // Without secrets nothing half-made is sent; whoever hands the secrets
    // over says why there are none.
    if (!secrets_)
        return buildFailed;
    // The buffer is written only after all checks have passed. Byte 1 counts the whole packet, 4
    // header bytes plus 16 of answer.
    buffer[0] = wire::sync;
    buffer[1] = responseSize;
    buffer[2] = 0;
    buffer[3] = 0;
    const std::array<uint8_t, challengeSize> plain = challenge();
    // The sum wraps within a byte: 0xF0 plus an addend of 0x20 gives 0x10.
    for (unsigned i = 0; i < challengeSize; ++i)
        buffer[4 + i] = static_cast<uint8_t>(plain[i] + secrets_->answerAddend);
    encryptAuthenticationBlock(buffer + 4, *secrets_);
    encryptAuthenticationBlock(buffer + 12, *secrets_);
    return responseSize;
}

int DeviceAuthentication::parseStatus(const uint8_t* data, unsigned length, bool* accepted)
{
    if (data == nullptr)
        return ParseStatus::nullArgument;
    if (length < 4)
        return ParseStatus::tooShort;
    if (data[0] != wire::sync)
        return ParseStatus::noSync;
    if (data[1] >= 0x20)
        return ParseStatus::wrongType;
    // Written only for a well-formed packet; after an error code the caller's variable keeps its
    // old value.
    if (accepted != nullptr)
        *accepted = data[2] == 'S';
    return ParseStatus::ok;
}
