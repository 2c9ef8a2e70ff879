#include "platform/UserDefault.h"

#include "appkit/FileManager.h"
#include "appkit/StandardFolders.h"
#include "appkit/UserDefaults.h"
#include "console/Log.h"
#include "platform/Base64.h"
#include "platform/FileUtils.h"

#include <sys/stat.h>
#include <tinyxml2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <utility>

namespace kite {

UserDefault* UserDefault::_instance = nullptr;

namespace {

std::string legacyPath;
bool legacyPathBuilt = false;

appkit::UserDefaults& store()
{
    return appkit::UserDefaults::standard();
}

// What tells one state of a file on disk from another.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    bool operator==(const FileStamp& other) const
    {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
    }
};

std::optional<FileStamp> stampOf(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return FileStamp{status.st_dev, status.st_ino, status.st_size, status.st_mtim};
}

// The legacy file as last read or written. A large file parsed for every
// key made each settings lookup cost a whole parse; it is read again only
// when the file on disk is no longer the one the document came from.
class LegacyFile {
public:
    // The root element holding at least one entry, or null: no file, an
    // unreadable one, or one without entries (which is deleted).
    tinyxml2::XMLElement* root()
    {
        if (!FileUtils::getInstance()->isFileExist(legacyPath)) {
            forget();
            return nullptr;
        }
        // Removals not yet written belong to the document, not the file.
        if (!_changed) {
            const std::optional<FileStamp> stamp = stampOf(legacyPath);
            if (!_stamp || !stamp || !(*stamp == *_stamp)) {
                read(stamp);
            }
        }
        tinyxml2::XMLElement* rootElement = _document ? _document->FirstChildElement() : nullptr;
        if (rootElement == nullptr || rootElement->FirstChildElement() != nullptr) {
            return rootElement;
        }
        // A file found without entries goes; one emptied here is written
        // first and goes with the next operation.
        if (!_changed) {
            std::remove(legacyPath.c_str());
            forget();
        }
        return nullptr;
    }

    tinyxml2::XMLElement* find(const char* key)
    {
        tinyxml2::XMLElement* rootElement = key != nullptr ? root() : nullptr;
        if (rootElement == nullptr) {
            return nullptr;
        }
        for (auto* child = rootElement->FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
            if (std::strcmp(child->Value(), key) == 0) {
                return child;
            }
        }
        return nullptr;
    }

    // Deletes the entry from the document; write puts the change on disk.
    void remove(tinyxml2::XMLElement* entry)
    {
        entry->Parent()->DeleteChild(entry);
        _changed = true;
    }

    // Writes the document in place of the legacy file when entries were
    // removed. The values have already reached the store, so a failed write
    // costs only a second migration of the same values by a later run.
    void write()
    {
        if (!_changed || !_document) {
            return;
        }
        tinyxml2::XMLPrinter printer(nullptr, false);
        _document->Print(&printer);
        appkit::writeFileAtomically(legacyPath, printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1));
        _changed = false;
        _stamp = stampOf(legacyPath);
    }

    void forget()
    {
        _document.reset();
        _stamp.reset();
        _changed = false;
    }

    std::mutex mutex;

private:
    void read(const std::optional<FileStamp>& stamp)
    {
        _stamp = stamp;
        _document = std::make_unique<tinyxml2::XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE);
        const std::string text = FileUtils::getInstance()->getStringFromFile(legacyPath);
        if (text.empty()) {
            logWarning("can not read xml file");
            _document.reset();
            return;
        }
        _document->Parse(text.data(), text.size());
        if (_document->FirstChildElement() == nullptr) {
            logWarning("read root node error");
            _document.reset();
        }
    }

    std::unique_ptr<tinyxml2::XMLDocument> _document;
    std::optional<FileStamp> _stamp;
    bool _changed = false;
};

LegacyFile& legacyFile()
{
    static LegacyFile file;
    return file;
}

// Flushes held back by live DeferredFlush objects.
struct FlushDeferral {
    std::mutex mutex;
    int holders = 0;
    bool due = false;
};

FlushDeferral& deferral()
{
    static FlushDeferral state;
    return state;
}

bool flushDeferred()
{
    FlushDeferral& state = deferral();
    std::lock_guard lock(state.mutex);
    return state.holders > 0;
}

void writeLegacyFile()
{
    LegacyFile& legacy = legacyFile();
    std::lock_guard lock(legacy.mutex);
    legacy.write();
}

struct WriteFailureObserver {
    std::mutex mutex;
    std::function<void(const std::string&)> observer;
};

WriteFailureObserver& writeFailureObserver()
{
    static WriteFailureObserver observer;
    return observer;
}

void sayWriteFailure(const std::string& path)
{
    logError("UserDefault: could not write %s", path.c_str());
    std::function<void(const std::string&)> observer;
    {
        WriteFailureObserver& held = writeFailureObserver();
        std::lock_guard lock(held.mutex);
        observer = held.observer;
    }
    if (observer) {
        observer(path);
    }
}

struct SetAsideObserver {
    std::mutex mutex;
    std::function<void(const std::string&, const std::string&)> observer;
};

SetAsideObserver& setAsideObserver()
{
    static SetAsideObserver observer;
    return observer;
}

// A file another program left damaged was kept under another name before
// the write replaced it: the person is told where it went.
void saySetAside()
{
    const std::string kept = store().takeSetAsideName();
    if (kept.empty()) {
        return;
    }
    std::function<void(const std::string&, const std::string&)> observer;
    {
        SetAsideObserver& held = setAsideObserver();
        std::lock_guard lock(held.mutex);
        observer = held.observer;
    }
    if (observer) {
        observer(store().path(), kept);
    }
}

// The store reaches the disk before the legacy file loses what moved into
// it, so an interrupted write never loses a value.
void writeStoreAndLegacyFile()
{
    const bool written = store().synchronize();
    saySetAside();
    if (!written) {
        sayWriteFailure(store().path());
        return;
    }
    writeLegacyFile();
}

// Takes the legacy value of key, when there is one, into the store through
// the setter and gives it; convert gives nullopt for text it cannot read,
// which leaves the entry in the file.
template <typename T, typename Convert, typename Store>
std::optional<T> migrateLegacyValue(UserDefault* self, const char* key, Convert convert, Store storeValue)
{
    // Holds every write of the migration back until the value is in the
    // store, so no other flush can write the legacy file first.
    const UserDefault::DeferredFlush together;
    std::optional<T> value;
    {
        LegacyFile& legacy = legacyFile();
        std::lock_guard lock(legacy.mutex);
        tinyxml2::XMLElement* entry = legacy.find(key);
        if (entry == nullptr) {
            return std::nullopt;
        }
        if (const tinyxml2::XMLNode* valueNode = entry->FirstChild()) {
            value = convert(valueNode->Value());
            if (!value) {
                return std::nullopt;
            }
        }
        legacy.remove(entry);
    }
    if (value) {
        (self->*storeValue)(key, *value);
        self->flush();
    }
    return value;
}

// A stale legacy value of the key must never come back, so it goes first.
void storeValue(const char* key, appkit::PlistValue value)
{
    if (key == nullptr) {
        return;
    }
    {
        LegacyFile& legacy = legacyFile();
        std::lock_guard lock(legacy.mutex);
        if (tinyxml2::XMLElement* entry = legacy.find(key)) {
            legacy.remove(entry);
            if (!flushDeferred()) {
                legacy.write();
            }
        }
    }
    store().setObject(key, std::move(value));
}

std::optional<Data> decodeLegacyData(const char* text)
{
    unsigned char* bytes = nullptr;
    const int length =
        base64Decode(reinterpret_cast<const unsigned char*>(text), static_cast<uint32_t>(std::strlen(text)), &bytes);
    if (bytes == nullptr) {
        return std::nullopt;
    }
    Data data;
    data.adoptBytes(bytes, length);
    return data;
}

} // namespace

UserDefault* UserDefault::getInstance()
{
    initLegacyXmlFilePath();
    if (_instance == nullptr) {
        _instance = new (std::nothrow) UserDefault();
    }
    return _instance;
}

void UserDefault::destroyInstance()
{
    delete _instance;
    _instance = nullptr;
    // The next instance reads the legacy file as it is then.
    writeLegacyFile();
    LegacyFile& legacy = legacyFile();
    std::lock_guard lock(legacy.mutex);
    legacy.forget();
}

UserDefault::DeferredFlush::DeferredFlush()
{
    FlushDeferral& state = deferral();
    std::lock_guard lock(state.mutex);
    ++state.holders;
}

UserDefault::DeferredFlush::~DeferredFlush()
{
    bool due = false;
    {
        FlushDeferral& state = deferral();
        std::lock_guard lock(state.mutex);
        if (--state.holders > 0) {
            return;
        }
        due = std::exchange(state.due, false);
    }
    if (due) {
        writeStoreAndLegacyFile();
    } else {
        writeLegacyFile();
    }
}

void UserDefault::setWriteFailureObserver(std::function<void(const std::string& path)> observer)
{
    WriteFailureObserver& held = writeFailureObserver();
    std::lock_guard lock(held.mutex);
    held.observer = std::move(observer);
}

void UserDefault::setSetAsideObserver(std::function<void(const std::string& path, const std::string& keptAs)> observer)
{
    SetAsideObserver& held = setAsideObserver();
    std::lock_guard lock(held.mutex);
    held.observer = std::move(observer);
}

std::string UserDefault::getStoreTrouble()
{
    return store().trouble();
}

bool UserDefault::hasLegacyXmlFile()
{
    return FileUtils::getInstance()->isFileExist(legacyPath);
}

const std::string& UserDefault::getLegacyXmlFilePath()
{
    return legacyPath;
}

void UserDefault::initLegacyXmlFilePath()
{
    if (!legacyPathBuilt) {
        legacyPath = appkit::standardFolder(appkit::StandardFolder::Caches) + "/UserDefault.xml";
        legacyPathBuilt = true;
    }
}

bool UserDefault::createLegacyXmlFile()
{
    return false;
}

bool UserDefault::getBoolForKey(const char* key, bool defaultValue)
{
    auto legacy = migrateLegacyValue<bool>(
        this, key, [](const char* text) { return std::optional<bool>(std::strcmp(text, "true") == 0); },
        &UserDefault::setBoolForKey);
    if (legacy || key == nullptr) {
        return legacy.value_or(defaultValue);
    }
    const auto object = store().objectForKey(key);
    return object ? object->boolValue() : defaultValue;
}

int UserDefault::getIntegerForKey(const char* key, int defaultValue)
{
    auto legacy = migrateLegacyValue<int>(
        this, key, [](const char* text) { return std::optional<int>(std::atoi(text)); },
        &UserDefault::setIntegerForKey);
    if (legacy || key == nullptr) {
        return legacy.value_or(defaultValue);
    }
    const auto object = store().objectForKey(key);
    return object ? static_cast<int>(object->integerValue()) : defaultValue;
}

float UserDefault::getFloatForKey(const char* key, float defaultValue)
{
    auto legacy = migrateLegacyValue<float>(
        this, key, [](const char* text) { return std::optional<float>(static_cast<float>(std::atof(text))); },
        &UserDefault::setFloatForKey);
    if (legacy || key == nullptr) {
        return legacy.value_or(defaultValue);
    }
    const auto object = store().objectForKey(key);
    return object ? static_cast<float>(object->doubleValue()) : defaultValue;
}

double UserDefault::getDoubleForKey(const char* key, double defaultValue)
{
    auto legacy = migrateLegacyValue<double>(
        this, key, [](const char* text) { return std::optional<double>(std::atof(text)); },
        &UserDefault::setDoubleForKey);
    if (legacy || key == nullptr) {
        return legacy.value_or(defaultValue);
    }
    const auto object = store().objectForKey(key);
    return object ? object->doubleValue() : defaultValue;
}

std::string UserDefault::getStringForKey(const char* key, const std::string& defaultValue)
{
    auto legacy = migrateLegacyValue<std::string>(
        this, key, [](const char* text) { return std::optional<std::string>(text); }, &UserDefault::setStringForKey);
    if (legacy || key == nullptr) {
        return legacy.value_or(defaultValue);
    }
    return store().stringForKey(key).value_or(defaultValue);
}

Data UserDefault::getDataForKey(const char* key, const Data& defaultValue)
{
    auto legacy = migrateLegacyValue<Data>(this, key, decodeLegacyData, &UserDefault::setDataForKey);
    if (legacy || key == nullptr) {
        return legacy ? std::move(*legacy) : defaultValue;
    }
    const auto bytes = store().dataForKey(key);
    if (!bytes || bytes->empty()) {
        return defaultValue;
    }
    Data data;
    data.copy(bytes->data(), static_cast<int64_t>(bytes->size()));
    return data;
}

void UserDefault::setBoolForKey(const char* key, bool value)
{
    storeValue(key, appkit::PlistValue(value));
}

void UserDefault::setIntegerForKey(const char* key, int value)
{
    storeValue(key, appkit::PlistValue(int64_t{value}));
}

void UserDefault::setFloatForKey(const char* key, float value)
{
    storeValue(key, appkit::PlistValue(static_cast<double>(value)));
}

void UserDefault::setDoubleForKey(const char* key, double value)
{
    storeValue(key, appkit::PlistValue(value));
}

void UserDefault::setStringForKey(const char* key, const std::string& value)
{
    storeValue(key, appkit::PlistValue(value));
}

void UserDefault::setDataForKey(const char* key, const Data& value)
{
    const unsigned char* bytes = value.getBytes();
    storeValue(key, appkit::PlistValue(appkit::PlistValue::Bytes(bytes, bytes + value.getSize())));
}

void UserDefault::flush()
{
    {
        FlushDeferral& state = deferral();
        std::lock_guard lock(state.mutex);
        if (state.holders > 0) {
            state.due = true;
            return;
        }
    }
    writeStoreAndLegacyFile();
}

void UserDefault::deleteValueForKey(const char* key)
{
    if (key != nullptr) {
        store().removeObject(key);
    }
    flush();
}

} // namespace kite
