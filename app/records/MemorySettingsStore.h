#pragma once

#include "records/SettingsStore.h"

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

// A settings store in memory, which keeps each value with its type and
// writes nowhere: two of them compare equal when they hold the same values,
// which tells whether what would be stored has changed.
class MemorySettingsStore : public SettingsStore {
public:
    using Value = std::variant<int, bool, std::string, std::vector<uint8_t>>;

    int getIntegerForKey(const std::string& key, int defaultValue) override;
    void setIntegerForKey(const std::string& key, int value) override;
    bool getBoolForKey(const std::string& key, bool defaultValue) override;
    void setBoolForKey(const std::string& key, bool value) override;
    std::string getStringForKey(const std::string& key, const std::string& defaultValue) override;
    void setStringForKey(const std::string& key, const std::string& value) override;
    std::vector<uint8_t> getDataForKey(const std::string& key) override;
    void setDataForKey(const std::string& key, std::span<const uint8_t> bytes) override;
    void flush() override {}

    bool operator==(const MemorySettingsStore& other) const { return values == other.values; }
    // Sets in store each value that is not in since, or differs there;
    // true when there was one. Nothing is flushed.
    bool writeChanged(SettingsStore& store, const MemorySettingsStore& since) const;

    std::map<std::string, Value> values;

private:
    template <typename T>
    T get(const std::string& key, T fallback) const;
};
