#pragma once

#include "base/Data.h"

#include <functional>
#include <string>

namespace kite {

// Persistent settings under string keys, kept in the platform's
// user-defaults store. Values still found in the legacy "UserDefault.xml" of
// the Caches folder move into the store the first time their key is read or
// written; the emptied legacy file is then deleted. The legacy file is
// parsed once and read again only when it changes on disk. Setters keep
// changes in memory until flush writes them.
class UserDefault {
public:
    // While one lives (in any thread), flush only notes that a write is due;
    // when the last one goes, the due writes happen once: the store first,
    // then the legacy file that lost the migrated entries. A launch holds one
    // around its settings work, so a large settings file is written once
    // instead of once per flush.
    class DeferredFlush {
    public:
        DeferredFlush();
        ~DeferredFlush();
        DeferredFlush(const DeferredFlush&) = delete;
        DeferredFlush& operator=(const DeferredFlush&) = delete;
    };

    static UserDefault* getInstance();
    static void destroyInstance();

    // What was wrong with the store's file when it was read (unreadable and
    // set aside, or not a file), naming it; empty when it read or was absent.
    static std::string getStoreTrouble();

    // Hears, on the thread that flushed, the store's path each time its file
    // cannot be written (a full disk, a folder in its place); the changes
    // stay pending for the next flush. Empty: the log line only.
    static void setWriteFailureObserver(std::function<void(const std::string& path)> observer);
    // Hears, on the thread that flushed, the store's path and the name its
    // file was kept under each time a flush found the file damaged (it did
    // not read, also after a pause for another program to finish writing
    // it) and set it aside before writing the settings in use in its place.
    static void setSetAsideObserver(std::function<void(const std::string& path, const std::string& keptAs)> observer);

    static bool hasLegacyXmlFile();
    static const std::string& getLegacyXmlFilePath();
    static void initLegacyXmlFilePath();
    // Never creates anything; kept for callers of the old interface.
    static bool createLegacyXmlFile();

    bool getBoolForKey(const char* key) { return getBoolForKey(key, false); }
    int getIntegerForKey(const char* key) { return getIntegerForKey(key, 0); }
    float getFloatForKey(const char* key) { return getFloatForKey(key, 0.0f); }
    double getDoubleForKey(const char* key) { return getDoubleForKey(key, 0.0); }
    std::string getStringForKey(const char* key) { return getStringForKey(key, std::string()); }
    Data getDataForKey(const char* key) { return getDataForKey(key, Data::Null); }

    virtual bool getBoolForKey(const char* key, bool defaultValue);
    virtual int getIntegerForKey(const char* key, int defaultValue);
    virtual float getFloatForKey(const char* key, float defaultValue);
    virtual double getDoubleForKey(const char* key, double defaultValue);
    virtual std::string getStringForKey(const char* key, const std::string& defaultValue);
    // A stored empty block also gives the default.
    virtual Data getDataForKey(const char* key, const Data& defaultValue);

    virtual void setBoolForKey(const char* key, bool value);
    virtual void setIntegerForKey(const char* key, int value);
    virtual void setFloatForKey(const char* key, float value);
    virtual void setDoubleForKey(const char* key, double value);
    virtual void setStringForKey(const char* key, const std::string& value);
    virtual void setDataForKey(const char* key, const Data& value);

    // Writes every change to permanent storage now.
    virtual void flush();
    // Removes the key and flushes.
    virtual void deleteValueForKey(const char* key);

    virtual ~UserDefault() = default;

protected:
    UserDefault() = default;

private:
    static UserDefault* _instance;
};

} // namespace kite
