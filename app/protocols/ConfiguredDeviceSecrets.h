#pragma once

#include "protocols/DeviceAuthentication.h"
#include "protocols/DeviceSecretsFile.h"

#include <optional>
#include <string>

class SettingsStore;

// The device secrets of the file the environment or the settings store
// names, for the thread that authenticates an instrument. The file is read
// when an instrument first needs it, and again only once the name, or what
// it names (the file's identity, size or times), changes: a file mended in
// place is read again, an unchanged one never twice.
class ConfiguredDeviceSecrets {
public:
    // store may be null: only the environment names the file then.
    explicit ConfiguredDeviceSecrets(SettingsStore* store) : store_(store) {}

    // The secrets, reading the file named now unless it was read as it is.
    const std::optional<AuthenticationSecrets>& current();
    // True while the name and what it names are those of the last reading;
    // looks without reading.
    bool unchanged() const;

    // Of the last reading: the name and who gave it, and why it gave no
    // secrets (empty when it gave some or no file is named).
    const AuthenticationSecretsSource& source() const { return source_; }
    const std::string& why() const { return why_; }
    // The same reason in the person's language.
    const std::string& whyShown() const { return whyShown_; }

private:
    SettingsStore* store_;
    bool read_ = false;
    AuthenticationSecretsSource source_;
    SecretsFileIdentity identity_;
    std::optional<AuthenticationSecrets> secrets_;
    std::string why_;
    std::string whyShown_;
};
