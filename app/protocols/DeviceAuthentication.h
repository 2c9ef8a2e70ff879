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

// Reads a secrets file of three lines, numbers decimal or 0x-prefixed:
//   key = w0 w1 w2 w3 w4 w5 w6 w7
//   round = c
//   addend = a
// Nothing when the file is missing or malformed (the reason goes to why,
// without any of the file's values).
std::optional<AuthenticationSecrets> loadAuthenticationSecrets(const std::string& path, std::string* why = nullptr);

// The secrets file the environment or else the settings store names (store
// may be null), and which of the two names it.
struct AuthenticationSecretsSource {
    std::string path;         // empty: neither names a file
    const char* namedBy = ""; // authenticationSecretsEnvironment or authenticationSecretsKey
    bool operator==(const AuthenticationSecretsSource& other) const { return path == other.path; }
};
AuthenticationSecretsSource configuredAuthenticationSecretsSource(SettingsStore* store = nullptr);

// The secrets of the file the environment or the settings store names
// (store may be null); nothing when neither names a readable file.
std::optional<AuthenticationSecrets> configuredAuthenticationSecrets(SettingsStore* store = nullptr);

// The challenge and response of families 10 and 12: keeps the decrypted
// challenge of the latest discover reply and builds the answer from it.
// Without secrets the challenge stays as received and the answer fails,
// logging the reason once.
class DeviceAuthentication {
public:
    static constexpr unsigned challengeSize = 16;
    static constexpr unsigned responseSize = 20;

    explicit DeviceAuthentication(std::optional<AuthenticationSecrets> secrets);

    // Copies the 16 challenge bytes and decrypts them when the key is known.
    void takeChallenge(const uint8_t* encrypted);
    const std::array<uint8_t, challengeSize>& challenge() const { return challenge_; }

    // AA 14 00 00 and the two encrypted blocks of challenge + addend;
    // 20, or -1 for a missing or short buffer or without secrets.
    int buildResponse(uint8_t* buffer, unsigned size);

    // The instrument's status packet: 0 with accepted set when byte 2 is
    // "S"; -3 null data, -2 fewer than 4 bytes, -1 no sync byte, -4 a
    // byte 1 of 0x20 or more.
    static int parseStatus(const uint8_t* data, unsigned length, bool* accepted);

private:
    std::optional<AuthenticationSecrets> secrets_;
    std::array<uint8_t, challengeSize> challenge_{};
    bool reportedMissing_ = false;
};
