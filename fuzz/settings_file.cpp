// Reads the fuzzer's bytes as the settings file, the way a launch does: the
// store's property-list reader (which sets an unreadable file aside), then
// every configuration slot's load with the checks that keep a field out of
// range from being used or written back; then as the same file written
// again by another program while the store is open: read again at the next
// lookup, and written back with the store's own change.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "appkit/StandardFolders.h"
#include "appkit/UserDefaults.h"
#include "platform/UserDefault.h"
#include "records/UserDefaultStore.h"
#include "state/AppState.h"

namespace {

constexpr int settingsSlots = 4;

// Configuration and cache folders of the fuzzer's own, for the process.
class ScratchHome {
public:
    ScratchHome()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "settings-fuzz-XXXXXX").string();
        root = ::mkdtemp(pattern.data()) ? pattern : std::string();
        appkit::setStandardFolderOverride(appkit::StandardFolder::Config, root + "/config");
        appkit::setStandardFolderOverride(appkit::StandardFolder::Caches, root + "/cache");
        folder = root + "/config/morvane-scout";
        // Each input is judged at once: no writer finishes it later.
        appkit::UserDefaultsSettling atOnce;
        atOnce.bound = std::chrono::steady_clock::duration::zero();
        appkit::UserDefaults::setStandardSettling(atOnce);
    }
    ~ScratchHome()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    // The settings folder holding only a settings file of these bytes.
    void place(const uint8_t* data, size_t size) const
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        std::filesystem::create_directories(folder, ignored);
        std::ofstream(folder + "/defaults.plist", std::ios::binary)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

    std::string root;
    std::string folder;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const ScratchHome home;
    home.place(data, size);
    kite::UserDefault::destroyInstance();
    appkit::UserDefaults::resetStandard();
    AppState& state = *AppState::getInstance();
    UserDefaultStore store;
    for (int slot = 0; slot < settingsSlots; ++slot) {
        state.storedAppVersion(slot, store);
        state.loadConfiguration(slot, store);
    }
    kite::UserDefault::getStoreTrouble();
    home.place(data, size);
    state.loadConfiguration(0, store);
    store.setIntegerForKey("FuzzedWhileOpen", 1);
    store.flush();
    return 0;
}
