#include "protocols/ConfiguredDeviceSecrets.h"

#include "console/Log.h"

const std::optional<AuthenticationSecrets>& ConfiguredDeviceSecrets::current()
{
    if (read_ && unchanged())
        return secrets_;
    read_ = true;
    source_ = configuredAuthenticationSecretsSource(store_);
    secrets_.reset();
    why_.clear();
    identity_ = {};
    if (source_.path.empty())
        return secrets_;
    SecretsFileReading reading = readSecretsFile(source_.path);
    identity_ = reading.identity;
    secrets_ = reading.secrets;
    why_ = std::move(reading.why);
    if (!secrets_)
        kite::logWarning("Device authentication: secrets file %s not used: %s", source_.path.c_str(), why_.c_str());
    return secrets_;
}

bool ConfiguredDeviceSecrets::unchanged() const
{
    const AuthenticationSecretsSource now = configuredAuthenticationSecretsSource(store_);
    if (now.path != source_.path)
        return false;
    return now.path.empty() || secretsFileIdentity(now.path) == identity_;
}
