/*
 * Keeps the outcome of the last reading of the secrets file and replaces it only when the name or
 * the file's identity differs. current() records the source, drops the old result and then stores
 * the new reading, so a failed reading leaves no secrets of an earlier file behind.
 */
#include "protocols/ConfiguredDeviceSecrets.h"

#include "console/Log.h"

const std::optional<AuthenticationSecrets>& ConfiguredDeviceSecrets::current()
{
    // Before the first reading the stored path is empty, which unchanged() matches when no file is
    // named; read_ still forces that first pass and its warning.
    if (read_ && unchanged())
        return secrets_;
    read_ = true;
    source_ = configuredAuthenticationSecretsSource(store_);
    secrets_.reset();
    why_.clear();
    whyShown_.clear();
    identity_ = {};
    if (source_.path.empty()) {
        // Only when no file is named: a file that gives no secrets is said
        // below with its reason, and the variable named it.
        kite::logWarning("Device authentication: no device key configured (set %s or the %s setting to a "
                         "secrets file); the instrument cannot be authenticated",
                         authenticationSecretsEnvironment, authenticationSecretsKey);
        return secrets_;
    }
    SecretsFileReading reading = readSecretsFile(source_.path);
    // Taken before the file was opened, so a write during the reading counts as a change at the
    // next call.
    identity_ = reading.identity;
    secrets_ = reading.secrets;
    why_ = std::move(reading.why);
    whyShown_ = std::move(reading.whyShown);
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
