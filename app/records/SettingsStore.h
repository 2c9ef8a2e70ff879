#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The typed key-value operations the settings slots need of the settings
// store. The application's store is kite::UserDefault; tests use a map.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    virtual int getIntegerForKey(const std::string& key, int defaultValue) = 0;
    virtual void setIntegerForKey(const std::string& key, int value) = 0;
    virtual bool getBoolForKey(const std::string& key, bool defaultValue) = 0;
    virtual void setBoolForKey(const std::string& key, bool value) = 0;
    virtual std::string getStringForKey(const std::string& key, const std::string& defaultValue) = 0;
    virtual void setStringForKey(const std::string& key, const std::string& value) = 0;
    // The stored bytes; empty when the key is absent.
    virtual std::vector<uint8_t> getDataForKey(const std::string& key) = 0;
    virtual void setDataForKey(const std::string& key, std::span<const uint8_t> bytes) = 0;
    // Writes the store to its backing storage.
    virtual void flush() = 0;
};
