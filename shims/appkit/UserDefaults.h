#pragma once

#include "appkit/PropertyList.h"

#include <sys/types.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace appkit {

// How long a settings file that does not read is given to become whole
// before it is judged damaged: another program saving it in place empties
// it and writes it in parts, and a read in between sees half a file. The
// file is read again every step until it reads or the bound (on the steady
// clock) has passed. pause waits one step; empty, the thread sleeps.
struct UserDefaultsSettling {
    std::chrono::steady_clock::duration bound = std::chrono::milliseconds(300);
    std::chrono::steady_clock::duration step = std::chrono::milliseconds(10);
    std::function<void(std::chrono::steady_clock::duration)> pause;
};

// A typed key-value store kept as an XML property list (a dictionary at the
// root). The file is read when the store is made, and again at the next
// lookup or write once it changed on disk (its identity, size or times):
// another program may set a key while this one runs. Changes stay in memory
// until synchronize writes the dictionary atomically with mode 0600; a write
// starts from the file as it is then, so that only the keys this store gave
// a new value or removed replace what is there: a key another program added
// or changed stays, also when this store sets it again to the value it
// already held. A file that cannot be read as such a dictionary (or is
// larger than maxUserDefaultsFileBytes), read again for a while as settling
// says, is judged damaged and renamed to "<path>.unreadable" (or
// ".unreadable.2", … when that exists): when the store is made, before it
// starts empty; while it runs, before a write would replace it, the values
// read before staying (takeSetAsideName then gives the name once). When it
// cannot be renamed, the store never writes over it. Safe to use from any
// thread.
class UserDefaults {
public:
    // Settings are some hundred short values; a file far beyond that is
    // not this program's, and is not read into memory.
    static constexpr size_t maxUserDefaultsFileBytes = 8 * 1024 * 1024;

    // The process's store: $XDG_CONFIG_HOME/morvane-scout/defaults.plist,
    // or the same below the Config folder override.
    static UserDefaults& standard();
    // Writes and forgets the process's store, so that the next standard()
    // reads the file of the Config folder current then.
    static void resetStandard();
    // The settling the process's store is made with from then on (a fuzzer,
    // which judges each file at once, gives a bound of zero).
    static void setStandardSettling(UserDefaultsSettling settling);

    explicit UserDefaults(std::string path, UserDefaultsSettling settling = {});
    // Writes pending changes.
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    const std::string& path() const { return _path; }
    // What was wrong with the file when the store was made (it could not be
    // read, was set aside or is not a file), as said on standard error;
    // empty when it read or was absent.
    const std::string& trouble() const { return _trouble; }

    // The name the file was kept under when a write judged it damaged and
    // set it aside, once; empty when none was since the last call.
    std::string takeSetAsideName();

    std::optional<PlistValue> objectForKey(const std::string& key) const;
    // The string stored under key; numbers are not converted.
    std::optional<std::string> stringForKey(const std::string& key) const;
    std::optional<PlistValue::Bytes> dataForKey(const std::string& key) const;

    // A value equal to the one the key holds changes nothing: the key is
    // not written for it.
    void setObject(const std::string& key, PlistValue value);
    void removeObject(const std::string& key);

    // Writes the dictionary when it changed since the last write, or when
    // the file is gone (or is not a file) while the store holds keys; false
    // when the write failed (the changes stay pending and the old file
    // stays).
    bool synchronize();

private:
    // What tells one state of the file on disk from another.
    struct FileStamp {
        bool present = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        timespec changed{};
        bool operator==(const FileStamp& other) const;
    };
    static FileStamp stampOf(const std::string& path);
    // The dictionary in the file, or nullopt when it is not one (or too
    // large); stamp is what was read.
    std::optional<PlistValue::Dictionary> readFile(FileStamp& stamp) const;
    // readFile, again after pauses while a regular file does not read, until
    // the settling bound has passed.
    std::optional<PlistValue::Dictionary> readSettledFile(FileStamp& stamp) const;

    // Says that something other than a file is at the path.
    void sayUnlessAbsent();
    // Writes the trouble to standard error and keeps it.
    void say(std::string trouble);
    // Reads the file again when it is no longer the one last read or
    // written, keeping the keys changed here and not yet written.
    void refreshLocked() const;

    std::string _path;
    UserDefaultsSettling _settling;
    std::string _trouble;
    std::string _setAsideName;
    mutable std::mutex _mutex;
    mutable PlistValue::Dictionary _entries;
    // The keys set or removed since the last write.
    std::set<std::string> _changedKeys;
    // The file as last read or written; and whether that reading failed
    // (a file a write sets aside before replacing it).
    mutable FileStamp _stamp;
    mutable bool _unreadableOnDisk = false;
    bool _writable = true;
};

} // namespace appkit
