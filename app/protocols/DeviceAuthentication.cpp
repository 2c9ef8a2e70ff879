#include "protocols/DeviceAuthentication.h"

#include "console/Log.h"
#include "protocols/AccessoryProtocol.h"
#include "protocols/WireFormat.h"
#include "records/SettingsStore.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

constexpr unsigned rounds = 16;

uint16_t readLe(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

void writeLe(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

uint16_t mix(uint16_t x, uint16_t a, uint16_t b, uint16_t sum)
{
    const uint16_t left = static_cast<uint16_t>((x << 4) + a);
    const uint16_t middle = static_cast<uint16_t>(x + sum);
    const uint16_t right = static_cast<uint16_t>((x >> 5) + b);
    return static_cast<uint16_t>(left ^ middle ^ right);
}

// Reads one number of the secrets file that must fit in limit.
bool readNumber(std::istream& in, unsigned long limit, unsigned long* value)
{
    std::string token;
    if (!(in >> token))
        return false;
    char* end = nullptr;
    errno = 0;
    *value = std::strtoul(token.c_str(), &end, 0);
    return errno == 0 && end != token.c_str() && *end == '\0' && token[0] != '-' && *value <= limit;
}

bool fail(std::string* why, const char* reason)
{
    if (why != nullptr)
        *why = reason;
    return false;
}

bool parseSecrets(std::istream& in, AuthenticationSecrets* s, std::string* why)
{
    bool haveKey = false, haveRound = false, haveAddend = false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name, equals;
        if (!(fields >> name) || name[0] == '#')
            continue;
        if (!(fields >> equals) || equals != "=")
            return fail(why, "a line is not 'name = value'");
        unsigned long v = 0;
        if (name == "key") {
            for (uint16_t& word : s->key) {
                if (!readNumber(fields, 0xFFFF, &v))
                    return fail(why, "the key needs eight 16-bit words");
                word = static_cast<uint16_t>(v);
            }
            haveKey = true;
        } else if (name == "round") {
            if (!readNumber(fields, 0xFFFF, &v))
                return fail(why, "the round constant is not a 16-bit number");
            s->roundConstant = static_cast<uint16_t>(v);
            haveRound = true;
        } else if (name == "addend") {
            if (!readNumber(fields, 0xFF, &v))
                return fail(why, "the answer addend is not an 8-bit number");
            s->answerAddend = static_cast<uint8_t>(v);
            haveAddend = true;
        } else {
            return fail(why, "a line names an unknown value");
        }
        std::string extra;
        if (fields >> extra)
            return fail(why, "a line has more values than it should");
    }
    if (!haveKey || !haveRound || !haveAddend)
        return fail(why, "key, round and addend must all be given");
    return true;
}

} // namespace

void encryptAuthenticationBlock(uint8_t* block, const AuthenticationSecrets& s)
{
    uint16_t w[4] = {readLe(block), readLe(block + 2), readLe(block + 4), readLe(block + 6)};
    const auto& k = s.key;
    uint16_t sum = 0;
    for (unsigned r = 0; r < rounds; ++r) {
        sum = static_cast<uint16_t>(sum + s.roundConstant);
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
    uint16_t sum = static_cast<uint16_t>(rounds * s.roundConstant);
    for (unsigned r = 0; r < rounds; ++r) {
        w[3] = static_cast<uint16_t>(w[3] - mix(w[2], k[6], k[7], sum));
        w[2] = static_cast<uint16_t>(w[2] - mix(w[1], k[4], k[5], sum));
        w[1] = static_cast<uint16_t>(w[1] - mix(w[0], k[2], k[3], sum));
        w[0] = static_cast<uint16_t>(w[0] - mix(w[3], k[0], k[1], sum));
        sum = static_cast<uint16_t>(sum - s.roundConstant);
    }
    for (unsigned i = 0; i < 4; ++i)
        writeLe(block + 2 * i, w[i]);
}

std::optional<AuthenticationSecrets> loadAuthenticationSecrets(const std::string& path, std::string* why)
{
    std::ifstream in(path);
    if (!in) {
        fail(why, "the secrets file cannot be read");
        return std::nullopt;
    }
    AuthenticationSecrets secrets;
    if (!parseSecrets(in, &secrets, why))
        return std::nullopt;
    return secrets;
}

AuthenticationSecretsSource configuredAuthenticationSecretsSource(SettingsStore* store)
{
    if (const char* env = std::getenv(authenticationSecretsEnvironment); env != nullptr)
        return {env, authenticationSecretsEnvironment};
    if (store != nullptr)
        return {store->getStringForKey(authenticationSecretsKey, ""), authenticationSecretsKey};
    return {};
}

std::optional<AuthenticationSecrets> configuredAuthenticationSecrets(SettingsStore* store)
{
    const std::string path = configuredAuthenticationSecretsSource(store).path;
    if (path.empty())
        return std::nullopt;
    std::string why;
    std::optional<AuthenticationSecrets> secrets = loadAuthenticationSecrets(path, &why);
    if (!secrets)
        kite::logWarning("Device authentication: secrets file %s not used: %s", path.c_str(), why.c_str());
    return secrets;
}

DeviceAuthentication::DeviceAuthentication(std::optional<AuthenticationSecrets> secrets) : secrets_(std::move(secrets))
{}

void DeviceAuthentication::takeChallenge(const uint8_t* encrypted)
{
    std::copy(encrypted, encrypted + challengeSize, challenge_.begin());
    if (!secrets_)
        return;
    decryptAuthenticationBlock(challenge_.data(), *secrets_);
    decryptAuthenticationBlock(challenge_.data() + 8, *secrets_);
}

int DeviceAuthentication::buildResponse(uint8_t* buffer, unsigned size)
{
    if (buffer == nullptr || size < responseSize)
        return buildFailed;
    if (!secrets_) {
        if (!reportedMissing_)
            kite::logWarning("Device authentication: no device key configured (set %s or the %s setting to a "
                             "secrets file); the instrument cannot be authenticated",
                             authenticationSecretsEnvironment, authenticationSecretsKey);
        reportedMissing_ = true;
        return buildFailed;
    }
    buffer[0] = wire::sync;
    buffer[1] = responseSize;
    buffer[2] = 0;
    buffer[3] = 0;
    for (unsigned i = 0; i < challengeSize; ++i)
        buffer[4 + i] = static_cast<uint8_t>(challenge_[i] + secrets_->answerAddend);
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
    if (accepted != nullptr)
        *accepted = data[2] == 'S';
    return ParseStatus::ok;
}
