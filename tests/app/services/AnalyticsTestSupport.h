/*
 * Gives tests of the analytics sender an in-memory settings store and a filled-in environment.
 * Every typed getter and setter goes through one pair of templates that take the same mutex, so
 * the sender thread and the test can use the store at once. The environment holds plain pointers
 * to the state and the store, so both must outlive whatever is configured with it.
 */
#pragma once

#include "records/SettingsStore.h"
#include "services/Analytics.h"
#include "state/AppState.h"

#include <map>
#include <mutex>

namespace analyticsTest {

// A settings store in memory that the sender thread may share with the
// test. Integers, strings and data live in separate maps.
class LockedStore : public SettingsStore {
public:
    int getIntegerForKey(const std::string& key, int d) override { return get(integers, key, d); }
    void setIntegerForKey(const std::string& key, int v) override { set(integers, key, v); }
    // Booleans share the integer map as 0 or 1, so any nonzero integer under the key reads as
    // true.
    bool getBoolForKey(const std::string& key, bool d) override { return get(integers, key, int(d)) != 0; }
    void setBoolForKey(const std::string& key, bool v) override { set(integers, key, int(v)); }
    std::string getStringForKey(const std::string& key, const std::string& d) override { return get(strings, key, d); }
    void setStringForKey(const std::string& key, const std::string& v) override { set(strings, key, v); }
    std::vector<uint8_t> getDataForKey(const std::string& key) override { return get(data, key, {}); }
    void setDataForKey(const std::string& key, std::span<const uint8_t> b) override
    {
        set(data, key, std::vector<uint8_t>(b.begin(), b.end()));
    }
    void flush() override {}

private:
    template <typename T>
    T get(const std::map<std::string, T>& map, const std::string& key, T fallback)
    {
        std::lock_guard lock(mutex);
        const auto it = map.find(key);
        // The value is copied out while the lock is still held, so no caller keeps a reference
        // into a map another thread may change.
        return it == map.end() ? fallback : it->second;
    }
    template <typename T>
    void set(std::map<std::string, T>& map, const std::string& key, T value)
    {
        std::lock_guard lock(mutex);
        map[key] = std::move(value);
    }

    std::mutex mutex;
    std::map<std::string, int> integers;
    std::map<std::string, std::string> strings;
    std::map<std::string, std::vector<uint8_t>> data;
};

inline AnalyticsEnvironment environmentFor(AppState& state, SettingsStore& store)
{
    AnalyticsEnvironment environment;
    environment.state = &state;
    environment.store = &store;
    environment.appVersion = "1.2.3";
    environment.osVersion = "6.1.0";
    environment.languageCode = "en";
    environment.countryCode = "GB";
    environment.deviceModel = "x86_64";
    return environment;
}

// Low byte first: 0x68 then 0x02 gives 0x0268. Two bytes must be readable at p.
inline uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

} // namespace analyticsTest
