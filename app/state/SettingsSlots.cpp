/*
 * Keeps the application's settings in a key-value store as four numbered slots whose keys differ
 * only in their prefix. Saving writes numbers, whole records as bytes and the encoded reference
 * histories, then flushes. Loading first tests the stored layout version, then reads the records
 * into the members and checks them before they are used. The working settings are slot 0: they are
 * saved to a snapshot in memory, which is handed to the real store together with the snapshot
 * before it. The overloads without a store open a UserDefaultStore and pass it on.
 */
#include "state/AppState.h"

#include "records/MemorySettingsStore.h"
#include "records/SettingsStore.h"
#include "records/UserDefaultStore.h"
#include "state/SettingsBlobs.h"
#include "state/SettingsChecks.h"

#include <string>
#include <utility>

namespace {

// Slots are numbered from 0, so 0 to 3 pass validSlot, while -1 and 4 fail it.
constexpr int storedSlotCount = 4;
// Settings older than this layout are replaced by defaults at launch.
constexpr int firstCompatibleSettingsVersion = 11;

bool validSlot(int slot) { return slot >= 0 && slot < storedSlotCount; }

// Key names of one slot: "config<N>.<name>", and the reference histories
// under "config<N>.referenceHistory.<name>".
class SlotKeys {
public:
    explicit SlotKeys(int slot) : prefix_("config" + std::to_string(slot) + ".") {}

    std::string operator()(const char* name) const { return prefix_ + name; }
    std::string reference(const char* name) const { return prefix_ + "referenceHistory." + name; }

private:
    std::string prefix_;
};

} // namespace

int AppState::storedAppVersion(int slot, SettingsStore& store) const
{
    // The result is -1 both for a bad slot and for a slot without the key. That is below every
    // version a caller could accept, so neither case needs a test of its own.
    if (!validSlot(slot))
        return -1;
    return store.getIntegerForKey(SlotKeys(slot)("app_version"), -1);
}

bool AppState::replaceIncompatibleSettings(SettingsStore& store)
{
    // Slot 0 alone decides, yet all four slots are rewritten below. A store that was never written
    // gives -1, which is less than 11, so a first launch takes this path too and ends with every
    // slot filled.
    if (storedAppVersion(0, store) >= firstCompatibleSettingsVersion)
        return false;
    resetSettings();
    for (int slot = 0; slot < storedSlotCount; ++slot)
        saveConfiguration(slot, store);
    return true;
}

void AppState::saveConfiguration(int slot, SettingsStore& store) const
{
    // A bad slot is left without a word: nothing is written and nothing is flushed.
    if (!validSlot(slot))
        return;
    const SlotKeys key(slot);
    store.setIntegerForKey(key("app_version"), settingsAppVersion);
    store.setIntegerForKey(key("version"), settingsLayoutVersion);
    store.setIntegerForKey(key("graticule"), graticuleBits);
    store.setIntegerForKey(key("alerts"), alertBits);

    // During a replay the person's own settings, never the capture's.
    const ReplayedSettings own = ownSettings();
    // Just the common, spectrum and power records come from the copy above. The cursors, both bit
    // sets, the channels and the demo record are taken from the members as they stand.
    store.setDataForKey(key("cursors"), recordBytes(cursors));
    store.setDataForKey(key("common_settings"), recordBytes(own.common));
    store.setDataForKey(key("spectrum_settings"), recordBytes(own.spectrum));
    store.setDataForKey(key("power_setting"), recordBytes(own.power));
    store.setDataForKey(key("power_channel0"), recordBytes(liveChannel.settings));
    store.setDataForKey(key("reference_channel0"), recordBytes(referenceChannel.settings));

    // The reference channel is stored in two parts: its settings as one record above, its
    // histories and scale values under their own keys here. A field added to one side must be
    // added to loadConfiguration under the same key.
    const PowerChannel& ref = referenceChannel;
    store.setDataForKey(key.reference("history"), encodeFloatLists(ref.history));
    store.setDataForKey(key.reference("processedHistory"), encodeFloatLists(ref.processedHistory));
    store.setDataForKey(key.reference("alpha"), encodeFloats(ref.alpha));
    store.setDataForKey(key.reference("rollingHistory"), encodeFloats(ref.rollingHistory));
    store.setDataForKey(key.reference("processedRollingHistory"), encodeFloats(ref.processedRollingHistory));
    store.setIntegerForKey(key.reference("maxRollPointsNeeded"), ref.maxRollPointsNeeded);
    store.setIntegerForKey(key.reference("timeScaleIndex"), ref.timeScaleIndex);
    store.setIntegerForKey(key.reference("amplitudeScaleIndex"), ref.amplitudeScaleIndex);
    store.setBoolForKey(key.reference("isValid"), ref.isValid);

    store.setDataForKey(key("demo"), recordBytes(demoSettings));
    store.setStringForKey(key("account_name"), accountName);
    store.setStringForKey(key("account_address"), accountAddress);
    // One flush after the last key covers the whole slot.
    store.flush();
}

bool AppState::loadConfiguration(int slot, SettingsStore& store)
{
    if (!validSlot(slot))
        return false;
    const SlotKeys key(slot);
    // Done ahead of both paths below, because the path that resets also calls saveConfiguration,
    // which takes its records from ownSettings.
    forgetSettingsBeforeReplay();

    // A missing layout version, or one newer than ours, cannot be read:
    // the slot starts over from the defaults.
    const int32_t version = store.getIntegerForKey(key("version"), -1);
    // As unsigned, -1 becomes 4294967295, so this one comparison catches a missing version, any
    // other negative one and a newer one. The defaults are written back at once, and the result is
    // still true: false means a bad slot and nothing else.
    if (static_cast<uint32_t>(version) > static_cast<uint32_t>(settingsLayoutVersion)) {
        resetSettings();
        saveConfiguration(slot, store);
        return true;
    }

    // The current value is the fallback, so a missing key leaves the bits as they were. They are
    // checked right after, whichever way they came.
    graticuleBits = store.getIntegerForKey(key("graticule"), graticuleBits);
    alertBits = store.getIntegerForKey(key("alerts"), alertBits);
    checkStoredBits(slot, graticuleBits, "graticule", allGraticuleBits, allGraticuleBits);
    checkStoredBits(slot, alertBits, "alerts", allAlertBits, allAlertBits);

    // These three readers, and the demo reader further down, are given the slot's layout version;
    // the power and channel readers take the bytes alone.
    readCursorSettings(cursors, store.getDataForKey(key("cursors")), version);
    readCommonSettings(commonSettings, store.getDataForKey(key("common_settings")), version);
    readSpectrumSettings(spectrumSettings, store.getDataForKey(key("spectrum_settings")), version);
    readPowerSettings(powerSettings, store.getDataForKey(key("power_setting")));
    readPowerChannelSettings(liveChannel.settings, store.getDataForKey(key("power_channel0")));
    readPowerChannelSettings(referenceChannel.settings, store.getDataForKey(key("reference_channel0")));
    // A field out of range would be used and written back for good: a
    // display mode of 2 stops every recording, a NaN makes every history row
    // fail.
    checkStoredSettings(slot, cursors);
    checkStoredSettings(slot, commonSettings);
    checkStoredSettings(slot, spectrumSettings);
    // Follows the check, so that it works on fields already brought into range.
    normalizeSpectrumSettings(spectrumSettings);
    checkStoredSettings(slot, powerSettings);
    checkStoredSettings(slot, liveChannel.settings, "live channel", PowerChannelSettings::liveDefaults());
    checkStoredSettings(slot, referenceChannel.settings, "reference channel",
                        PowerChannelSettings::referenceDefaults());

    PowerChannel& ref = referenceChannel;
    // Must come before the reads: the numbers below pass the field's present value as fallback, so
    // a missing key leaves what this call left there.
    ref.clearReference();
    ref.history = decodeFloatLists(store.getDataForKey(key.reference("history")));
    ref.processedHistory = decodeFloatLists(store.getDataForKey(key.reference("processedHistory")));
    ref.alpha = decodeFloats(store.getDataForKey(key.reference("alpha")));
    ref.rollingHistory = decodeFloats(store.getDataForKey(key.reference("rollingHistory")));
    ref.processedRollingHistory = decodeFloats(store.getDataForKey(key.reference("processedRollingHistory")));
    ref.maxRollPointsNeeded = store.getIntegerForKey(key.reference("maxRollPointsNeeded"), ref.maxRollPointsNeeded);
    ref.timeScaleIndex = store.getIntegerForKey(key.reference("timeScaleIndex"), ref.timeScaleIndex);
    ref.amplitudeScaleIndex = store.getIntegerForKey(key.reference("amplitudeScaleIndex"), ref.amplitudeScaleIndex);
    ref.isValid = store.getBoolForKey(key.reference("isValid"), ref.isValid);

    readDemoSettings(demoSettings, store.getDataForKey(key("demo")), version);
    checkStoredSettings(slot, demoSettings);
    // Unlike the bit sets, a missing name or address does not keep the member's present value.
    accountName = store.getStringForKey(key("account_name"), "");
    accountAddress = store.getStringForKey(key("account_address"), "");
    return true;
}

void AppState::rememberWorkingSettings()
{
    // Starts from a new store, so that no key of an earlier snapshot stays behind. The settings as
    // they are now become the base that the next saveWorkingSettings compares with.
    workingSettingsWritten = MemorySettingsStore();
    saveConfiguration(0, workingSettingsWritten);
}

bool AppState::saveWorkingSettings(SettingsStore& store, SettingsFlush flush)
{
    // The full save goes to memory first, so its own flush does not reach the real store.
    MemorySettingsStore now;
    saveConfiguration(0, now);
    const bool written = now.writeChanged(store, workingSettingsWritten);
    // Has to follow writeChanged, which still needs the earlier snapshot. It is replaced even when
    // nothing was written.
    workingSettingsWritten = std::move(now);
    // With SettingsFlush::always the store is flushed even if this call wrote nothing, which also
    // covers values set in it earlier.
    if (written || flush == SettingsFlush::always)
        store.flush();
    return written;
}

void AppState::saveConfiguration(int slot) const
{
    UserDefaultStore store;
    saveConfiguration(slot, store);
}

bool AppState::loadConfiguration(int slot)
{
    // Loading can write as well: a slot that starts over from the defaults is saved through this
    // same store.
    UserDefaultStore store;
    return loadConfiguration(slot, store);
}

int AppState::storedAppVersion(int slot) const
{
    UserDefaultStore store;
    return storedAppVersion(slot, store);
}

bool AppState::saveWorkingSettings(SettingsFlush flush)
{
    // The store is opened anew for each call, while the snapshot to compare with stays in this
    // object between calls.
    UserDefaultStore store;
    return saveWorkingSettings(store, flush);
}
