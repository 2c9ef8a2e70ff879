/*
 * Forwards each settings call to the engine's UserDefault singleton, passing keys as C strings.
 * Integers, booleans and strings go straight through, while binary values are converted between
 * kite::Data and byte vectors. No setter here calls flush, so a caller that wants one must ask for
 * it.
 */
#include "records/UserDefaultStore.h"

#include "platform/UserDefault.h"

namespace {

kite::UserDefault& defaults() { return *kite::UserDefault::getInstance(); }

} // namespace

int UserDefaultStore::getIntegerForKey(const std::string& key, int defaultValue)
{
    return defaults().getIntegerForKey(key.c_str(), defaultValue);
}

void UserDefaultStore::setIntegerForKey(const std::string& key, int value)
{
    defaults().setIntegerForKey(key.c_str(), value);
}

bool UserDefaultStore::getBoolForKey(const std::string& key, bool defaultValue)
{
    return defaults().getBoolForKey(key.c_str(), defaultValue);
}

void UserDefaultStore::setBoolForKey(const std::string& key, bool value)
{
    defaults().setBoolForKey(key.c_str(), value);
}

std::string UserDefaultStore::getStringForKey(const std::string& key, const std::string& defaultValue)
{
    return defaults().getStringForKey(key.c_str(), defaultValue);
}

void UserDefaultStore::setStringForKey(const std::string& key, const std::string& value)
{
    defaults().setStringForKey(key.c_str(), value);
}

// A null result and a stored value of zero bytes both come back as an empty vector, so callers
// can't tell them apart.
std::vector<uint8_t> UserDefaultStore::getDataForKey(const std::string& key)
{
    const kite::Data data = defaults().getDataForKey(key.c_str());
    if (data.isNull())
        return {};
    // Copies the bytes out, since data is destroyed on return.
    return {data.getBytes(), data.getBytes() + data.getSize()};
}

void UserDefaultStore::setDataForKey(const std::string& key, std::span<const uint8_t> bytes)
{
    kite::Data data;
    data.copy(bytes.data(), static_cast<int64_t>(bytes.size()));
    defaults().setDataForKey(key.c_str(), data);
}

void UserDefaultStore::flush() { defaults().flush(); }
