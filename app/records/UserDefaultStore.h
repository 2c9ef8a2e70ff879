/*
 * Implements the SettingsStore interface without fields of its own: values live in the engine's
 * store, so separate instances read and write the same settings.
 */
#pragma once

#include "records/SettingsStore.h"

// The settings slots' store over the engine's settings store.
class UserDefaultStore : public SettingsStore {
public:
    int getIntegerForKey(const std::string& key, int defaultValue) override;
    void setIntegerForKey(const std::string& key, int value) override;
    bool getBoolForKey(const std::string& key, bool defaultValue) override;
    void setBoolForKey(const std::string& key, bool value) override;
    std::string getStringForKey(const std::string& key, const std::string& defaultValue) override;
    void setStringForKey(const std::string& key, const std::string& value) override;
    // Returns an empty vector when the engine's data is null; there is no default argument as in
    // the other getters.
    std::vector<uint8_t> getDataForKey(const std::string& key) override;
    void setDataForKey(const std::string& key, std::span<const uint8_t> bytes) override;
    void flush() override;
};
