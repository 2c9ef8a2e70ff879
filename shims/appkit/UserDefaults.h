#pragma once

#include "appkit/PropertyList.h"

#include <mutex>
#include <optional>
#include <string>

namespace appkit {

// A typed key-value store kept as an XML property list (a dictionary at the
// root). The file is read when the store is made; changes stay in memory
// until synchronize writes the whole dictionary atomically with mode 0600.
// A file that cannot be read as such a dictionary is renamed to
// "<path>.unreadable" (or ".unreadable.2", … when that exists) and the store
// starts empty; when it cannot be renamed, the store never writes over it.
// Safe to use from any thread.
class UserDefaults {
public:
    // The process's store: $XDG_CONFIG_HOME/morvane-scout/defaults.plist,
    // or the same below the Config folder override.
    static UserDefaults& standard();
    // Writes and forgets the process's store, so that the next standard()
    // reads the file of the Config folder current then.
    static void resetStandard();

    explicit UserDefaults(std::string path);
    // Writes pending changes.
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    const std::string& path() const { return _path; }
    // What was wrong with the file when the store was made (it could not be
    // read, was set aside or is not a file), as said on standard error;
    // empty when it read or was absent.
    const std::string& trouble() const { return _trouble; }

    std::optional<PlistValue> objectForKey(const std::string& key) const;
    // The string stored under key; numbers are not converted.
    std::optional<std::string> stringForKey(const std::string& key) const;
    std::optional<PlistValue::Bytes> dataForKey(const std::string& key) const;

    void setObject(const std::string& key, PlistValue value);
    void removeObject(const std::string& key);

    // Writes the dictionary when it changed since the last write; false when
    // the write failed (the changes stay pending and the old file stays).
    bool synchronize();

private:
    // Says that something other than a file is at the path.
    void sayUnlessAbsent();
    // Writes the trouble to standard error and keeps it.
    void say(std::string trouble);

    std::string _path;
    std::string _trouble;
    mutable std::mutex _mutex;
    PlistValue::Dictionary _entries;
    bool _dirty = false;
    bool _writable = true;
};

} // namespace appkit
