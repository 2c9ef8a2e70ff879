// The application state's keys of the usage analytics in the settings store.
#include "records/SettingsStore.h"
#include "services/AnalyticsRecord.h"
#include "state/AppState.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>

#include <chrono>
#include <cstring>

namespace {

constexpr const char* uuidKey = "UUID";
constexpr const char* demoFirstRunKey = "DemoFirstRunTimestamp";
constexpr const char* hardwareFirstConnectKey = "HardwareFirstConnectTimestamp";
constexpr const char* queueKey = "analyticsPacket";
constexpr const char* countersKey = "analytics";

// Stores the present Unix time under key on the first call only. A missing key reads as -1, so any
// stored value of 0 or more counts as set and later calls leave it alone.
void recordFirstTime(SettingsStore& store, const char* key)
{
    if (store.getIntegerForKey(key, -1) >= 0)
        return;
    using namespace std::chrono;
    const auto seconds = duration_cast<std::chrono::seconds>(system_clock::now().time_since_epoch()).count();
    store.setIntegerForKey(key, static_cast<int>(seconds));
    store.flush();
}

} // namespace

// An id that is already stored is kept, so the installation reports the same one on every run.
// Only an empty or missing value leads to a new one.
void AppState::ensureInstallationId(SettingsStore& store) const
{
    if (!store.getStringForKey(uuidKey, "").empty())
        return;
    // The generator sets the version (4) and the RFC 4122 variant bits.
    const boost::uuids::uuid id = boost::uuids::random_generator()();
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    // Each byte gives two lowercase digits, high half first: 0x4f becomes "4f". The 16 bytes make
    // 32 characters without hyphens.
    for (uint8_t byte : id) {
        text += hex[byte >> 4];
        text += hex[byte & 15];
    }
    store.setStringForKey(uuidKey, text);
    store.flush();
}

std::string AppState::getInstallationId(SettingsStore& store) const { return store.getStringForKey(uuidKey, ""); }

void AppState::recordDemoFirstRun(SettingsStore& store) const { recordFirstTime(store, demoFirstRunKey); }

void AppState::recordHardwareFirstConnect(SettingsStore& store) const
{
    recordFirstTime(store, hardwareFirstConnectKey);
}

bool AppState::hasDemoRunBefore(SettingsStore& store) const { return demoFirstRunTimestamp(store) >= 0; }

bool AppState::hasHardwareEverConnected(SettingsStore& store) const
{
    return hardwareFirstConnectTimestamp(store) >= 0;
}

int AppState::demoFirstRunTimestamp(SettingsStore& store) const { return store.getIntegerForKey(demoFirstRunKey, -1); }

int AppState::hardwareFirstConnectTimestamp(SettingsStore& store) const
{
    return store.getIntegerForKey(hardwareFirstConnectKey, -1);
}

// Appends to queue without clearing it. The result tells whether any bytes were stored, not
// whether a record could be read from them.
bool AppState::loadAnalyticsQueue(std::deque<AnalyticsRecord>& queue, SettingsStore& store) const
{
    const std::vector<uint8_t> stored = store.getDataForKey(queueKey);
    size_t at = 0;
    // The subtraction cannot wrap, because at moves on only by a length already checked against
    // the bytes that remain. Four bytes are the least that hold the length field.
    while (stored.size() - at >= 4) {
        const size_t length = static_cast<size_t>(stored[at + 2] << 8 | stored[at + 3]);
        // A length of 0 would loop forever, one above 700 would overrun the slot, and one beyond
        // the remaining bytes would read past the end. Reading stops at such a record, since the
        // next one can only be found through this length; the records before it stay queued.
        if (length < 4 || length > AnalyticsRecord::slotSize || length > stored.size() - at)
            break;
        // Starts zeroed, so the slot beyond the copied length is zero. The serial is not stored
        // and stays 0 here.
        AnalyticsRecord record;
        std::memcpy(record.bytes.data(), stored.data() + at, length);
        queue.push_back(record);
        at += length;
    }
    return !stored.empty();
}

void AppState::saveAnalyticsQueue(const std::deque<AnalyticsRecord>& queue, SettingsStore& store) const
{
    std::vector<uint8_t> bytes;
    for (const AnalyticsRecord& record : queue) {
        // The 16-bit length field can say up to 65535, so the cap keeps the copy inside the slot.
        // Records lie back to back without separators, and loading relies on their length fields
        // to split them.
        const size_t length = std::min<size_t>(record.length(), AnalyticsRecord::slotSize);
        bytes.insert(bytes.end(), record.bytes.begin(), record.bytes.begin() + static_cast<std::ptrdiff_t>(length));
    }
    store.setDataForKey(queueKey, bytes);
    store.flush();
}

void AppState::saveUsageCounters(SettingsStore& store) const
{
    store.setDataForKey(countersKey, usageCounters);
    store.flush();
}

// Data that is too short leaves the counters untouched and gives false. Of longer data only the
// first usageCountersSize bytes are used.
bool AppState::loadUsageCounters(SettingsStore& store)
{
    const std::vector<uint8_t> stored = store.getDataForKey(countersKey);
    if (stored.size() < usageCountersSize)
        return false;
    std::memcpy(usageCounters.data(), stored.data(), usageCountersSize);
    return true;
}
