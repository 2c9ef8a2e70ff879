#include "platform/UserDefault.h"

#include "appkit/FileManager.h"
#include "appkit/StandardFolders.h"
#include "appkit/UserDefaults.h"
#include "console/Log.h"
#include "platform/Base64.h"
#include "platform/FileUtils.h"

#include <tinyxml2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

namespace kite {

UserDefault* UserDefault::_instance = nullptr;

namespace {

std::string legacyPath;
bool legacyPathBuilt = false;

appkit::UserDefaults& store() {
    return appkit::UserDefaults::standard();
}

// A legacy entry and the document it lives in, for one operation.
struct LegacyEntry {
    std::unique_ptr<tinyxml2::XMLDocument> document;
    tinyxml2::XMLElement* element = nullptr;
};

LegacyEntry findLegacyXmlEntry(const char* key) {
    LegacyEntry entry;
    if (key == nullptr || !FileUtils::getInstance()->isFileExist(legacyPath)) {
        return entry;
    }
    auto document = std::make_unique<tinyxml2::XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE);
    const std::string text = FileUtils::getInstance()->getStringFromFile(legacyPath);
    if (text.empty()) {
        logWarning("can not read xml file");
        return entry;
    }
    document->Parse(text.data(), text.size());
    tinyxml2::XMLElement* root = document->FirstChildElement();
    if (root == nullptr) {
        logWarning("read root node error");
        return entry;
    }
    if (root->FirstChildElement() == nullptr) {
        std::remove(legacyPath.c_str());
        return entry;
    }
    for (auto* child = root->FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
        if (std::strcmp(child->Value(), key) == 0) {
            entry.element = child;
            entry.document = std::move(document);
            break;
        }
    }
    return entry;
}

// Deletes the entry's element and writes the document back in place of the
// legacy file; the value has already reached the store, so a failed write
// costs only a second migration of the same value later.
void removeLegacyEntry(LegacyEntry& entry) {
    entry.element->Parent()->DeleteChild(entry.element);
    entry.element = nullptr;
    tinyxml2::XMLPrinter printer(nullptr, false);
    entry.document->Print(&printer);
    appkit::writeFileAtomically(legacyPath, printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1));
    entry.document.reset();
}

// Takes the legacy value of key, when there is one, into the store through
// the setter and gives it; convert gives nullopt for text it cannot read,
// which leaves the entry in the file.
template <typename T, typename Convert, typename Store>
std::optional<T> migrateLegacyValue(UserDefault* self, const char* key, Convert convert, Store storeValue) {
    LegacyEntry entry = findLegacyXmlEntry(key);
    if (entry.element == nullptr) {
        return std::nullopt;
    }
    const tinyxml2::XMLNode* valueNode = entry.element->FirstChild();
    if (valueNode == nullptr) {
        removeLegacyEntry(entry);
        return std::nullopt;
    }
    std::optional<T> value = convert(valueNode->Value());
    if (!value) {
        return std::nullopt;
    }
    (self->*storeValue)(key, *value);
    self->flush();
    removeLegacyEntry(entry);
    return value;
}

void dropLegacyValue(const char* key) {
    LegacyEntry entry = findLegacyXmlEntry(key);
    if (entry.element != nullptr) {
        removeLegacyEntry(entry);
    }
}

// A stale legacy value of the key must never come back, so it goes first.
void storeValue(const char* key, appkit::PlistValue value) {
    if (key != nullptr) {
        dropLegacyValue(key);
        store().setObject(key, std::move(value));
    }
}

std::optional<Data> decodeLegacyData(const char* text) {
    unsigned char* bytes = nullptr;
    const int length = base64Decode(reinterpret_cast<const unsigned char*>(text),
                                    static_cast<uint32_t>(std::strlen(text)), &bytes);
    if (bytes == nullptr) {
        return std::nullopt;
    }
    Data data;
    data.adoptBytes(bytes, length);
    return data;
}

} // namespace

UserDefault* UserDefault::getInstance() {
    initLegacyXmlFilePath();
    if (_instance == nullptr) {
        _instance = new (std::nothrow) UserDefault();
    }
    return _instance;
}

void UserDefault::destroyInstance() {
    delete _instance;
    _instance = nullptr;
}

bool UserDefault::hasLegacyXmlFile() {
    return FileUtils::getInstance()->isFileExist(legacyPath);
}

const std::string& UserDefault::getLegacyXmlFilePath() {
    return legacyPath;
}

void UserDefault::initLegacyXmlFilePath() {
    if (!legacyPathBuilt) {
        legacyPath = appkit::standardFolder(appkit::StandardFolder::Caches) + "/UserDefault.xml";
        legacyPathBuilt = true;
    }
}

bool UserDefault::createLegacyXmlFile() {
    return false;
}

bool UserDefault::getBoolForKey(const char* key, bool defaultValue) {
    auto legacy = migrateLegacyValue<bool>(
        this, key, [](const char* text) { return std::optional<bool>(std::strcmp(text, "true") == 0); },
        &UserDefault::setBoolForKey);
    if (legacy || key == nullptr) {
        return legacy.value_or(defaultValue);
    }
    const auto object = store().objectForKey(key);
    return object ? object->boolValue() : defaultValue;
}

int UserDefault::getIntegerForKey(const char* key, int defaultValue) {
    auto legacy = migrateLegacyValue<int>(
        this, key, [](const char* text) { return std::optional<int>(std::atoi(text)); },
        &UserDefault::setIntegerForKey);
    if (legacy || key == nullptr) {
        return legacy.value_or(defaultValue);
    }
    const auto object = store().objectForKey(key);
    return object ? static_cast<int>(object->integerValue()) : defaultValue;
}

float UserDefault::getFloatForKey(const char* key, float defaultValue) {
    auto legacy = migrateLegacyValue<float>(
        this, key, [](const char* text) { return std::optional<float>(static_cast<float>(std::atof(text))); },
        &UserDefault::setFloatForKey);
    if (legacy || key == nullptr) {
        return legacy.value_or(defaultValue);
    }
    const auto object = store().objectForKey(key);
    return object ? static_cast<float>(object->doubleValue()) : defaultValue;
}

double UserDefault::getDoubleForKey(const char* key, double defaultValue) {
    auto legacy = migrateLegacyValue<double>(
        this, key, [](const char* text) { return std::optional<double>(std::atof(text)); },
        &UserDefault::setDoubleForKey);
    if (legacy || key == nullptr) {
        return legacy.value_or(defaultValue);
    }
    const auto object = store().objectForKey(key);
    return object ? object->doubleValue() : defaultValue;
}

std::string UserDefault::getStringForKey(const char* key, const std::string& defaultValue) {
    auto legacy = migrateLegacyValue<std::string>(
        this, key, [](const char* text) { return std::optional<std::string>(text); },
        &UserDefault::setStringForKey);
    if (legacy || key == nullptr) {
        return legacy.value_or(defaultValue);
    }
    return store().stringForKey(key).value_or(defaultValue);
}

Data UserDefault::getDataForKey(const char* key, const Data& defaultValue) {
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

void UserDefault::setBoolForKey(const char* key, bool value) {
    storeValue(key, appkit::PlistValue(value));
}

void UserDefault::setIntegerForKey(const char* key, int value) {
    storeValue(key, appkit::PlistValue(int64_t{value}));
}

void UserDefault::setFloatForKey(const char* key, float value) {
    storeValue(key, appkit::PlistValue(static_cast<double>(value)));
}

void UserDefault::setDoubleForKey(const char* key, double value) {
    storeValue(key, appkit::PlistValue(value));
}

void UserDefault::setStringForKey(const char* key, const std::string& value) {
    storeValue(key, appkit::PlistValue(value));
}

void UserDefault::setDataForKey(const char* key, const Data& value) {
    const unsigned char* bytes = value.getBytes();
    storeValue(key, appkit::PlistValue(appkit::PlistValue::Bytes(bytes, bytes + value.getSize())));
}

void UserDefault::flush() {
    if (!store().synchronize()) {
        logError("UserDefault: could not write %s", store().path().c_str());
    }
}

void UserDefault::deleteValueForKey(const char* key) {
    if (key != nullptr) {
        store().removeObject(key);
    }
    flush();
}

} // namespace kite
