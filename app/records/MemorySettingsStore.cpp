/*
 * Keeps settings in one map whose variant remembers the type each value was set with. A setter
 * replaces a key's value and type together, while the getters share one typed lookup. writeChanged
 * compares two such maps and replays the differences into another store through its typed setters.
 */
#include "records/MemorySettingsStore.h"

template <typename T>
T MemorySettingsStore::get(const std::string& key, T fallback) const
{
    const auto it = values.find(key);
    // A key held under another type counts as absent, with no conversion: after
    // setIntegerForKey("a", 1), getBoolForKey("a", false) gives false.
    if (it == values.end() || !std::holds_alternative<T>(it->second))
        return fallback;
    return std::get<T>(it->second);
}

int MemorySettingsStore::getIntegerForKey(const std::string& key, int defaultValue)
{
    return get<int>(key, defaultValue);
}

void MemorySettingsStore::setIntegerForKey(const std::string& key, int value) { values[key] = value; }

bool MemorySettingsStore::getBoolForKey(const std::string& key, bool defaultValue)
{
    return get<bool>(key, defaultValue);
}

void MemorySettingsStore::setBoolForKey(const std::string& key, bool value) { values[key] = value; }

std::string MemorySettingsStore::getStringForKey(const std::string& key, const std::string& defaultValue)
{
    return get<std::string>(key, defaultValue);
}

void MemorySettingsStore::setStringForKey(const std::string& key, const std::string& value) { values[key] = value; }

std::vector<uint8_t> MemorySettingsStore::getDataForKey(const std::string& key)
{
    return get<std::vector<uint8_t>>(key, {});
}

void MemorySettingsStore::setDataForKey(const std::string& key, std::span<const uint8_t> bytes)
{
    values[key] = std::vector<uint8_t>(bytes.begin(), bytes.end());
}

namespace {

// Sets one value in a store through the setter of its type.
struct ValueWriter {
    SettingsStore& store;
    const std::string& key;

    void operator()(int value) const { store.setIntegerForKey(key, value); }
    void operator()(bool value) const { store.setBoolForKey(key, value); }
    void operator()(const std::string& value) const { store.setStringForKey(key, value); }
    void operator()(const std::vector<uint8_t>& bytes) const { store.setDataForKey(key, bytes); }
};

} // namespace

bool MemorySettingsStore::writeChanged(SettingsStore& store, const MemorySettingsStore& since) const
{
    bool wrote = false;
    for (const auto& [key, value] : values) {
        const auto before = since.values.find(key);
        // Variant equality covers the type as well as the value, so int 1 in place of bool true is
        // written. Keys found only in since are not visited, so a removed key stays in store.
        if (before != since.values.end() && before->second == value)
            continue;
        std::visit(ValueWriter{store, key}, value);
        wrote = true;
    }
    return wrote;
}
