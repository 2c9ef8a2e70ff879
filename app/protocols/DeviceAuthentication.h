#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class SettingsStore;

// The instrument's key and the two constants of its challenge and response.
// They are secrets: they come only from a file outside the repository and
// are never logged.
struct AuthenticationSecrets {
    std::array<uint16_t, 8> key{}; // k0 first
    uint16_t roundConstant = 0;
    uint8_t answerAddend = 0;
};

// The 16-round cipher on one 8-byte block of four little-endian 16-bit
// words, in place. Blocks are independent (no chaining).
void encryptAuthenticationBlock(uint8_t* block, const AuthenticationSecrets& secrets);
void decryptAuthenticationBlock(uint8_t* block, const AuthenticationSecrets& secrets);

// The environment variable and the settings key naming the secrets file;
// the environment variable wins.
inline constexpr char authenticationSecretsEnvironment[] = "SCOUT_DEVICE_SECRETS_FILE";
inline constexpr char authenticationSecretsKey[] = "DeviceSecretsFile";

// The secrets file the environment or else the settings store names (store
// may be null), and which of the two names it.
struct AuthenticationSecretsSource {
    std::string path;         // empty: neither names a file
    const char* namedBy = ""; // authenticationSecretsEnvironment or authenticationSecretsKey
    bool operator==(const AuthenticationSecretsSource& other) const { return path == other.path; }
};
AuthenticationSecretsSource configuredAuthenticationSecretsSource(SettingsStore* store = nullptr);

// The challenge and response of families 10 and 12: keeps the challenge of
// the latest discover reply and builds the answer from it. The secrets may
// come after the challenge: the file that holds them is read only once an
// instrument asks to be authenticated, and not on the thread that takes the
// reply. Without secrets the answer fails, logging the reason once.
class DeviceAuthentication {
public:
    static constexpr unsigned challengeSize = 16;
    static constexpr unsigned responseSize = 20;

    explicit DeviceAuthentication(std::optional<AuthenticationSecrets> secrets);

    // The secrets the next answers are built with.
    void useSecrets(const std::optional<AuthenticationSecrets>& secrets) { secrets_ = secrets; }

    // Copies the 16 encrypted challenge bytes.
    void takeChallenge(const uint8_t* encrypted);
    // The challenge decrypted with the secrets; as received without them.
    std::array<uint8_t, challengeSize> challenge() const;

    // AA 14 00 00 and the two encrypted blocks of challenge + addend;
    // 20, or -1 for a missing or short buffer or without secrets.
    int buildResponse(uint8_t* buffer, unsigned size);

    // The instrument's status packet: 0 with accepted set when byte 2 is
    // "S"; -3 null data, -2 fewer than 4 bytes, -1 no sync byte, -4 a
    // byte 1 of 0x20 or more.
    static int parseStatus(const uint8_t* data, unsigned length, bool* accepted);

private:
    std::optional<AuthenticationSecrets> secrets_;
    std::array<uint8_t, challengeSize> encryptedChallenge_{};
};
