/*
 * Collects engine facts, graphics device details and settings from files in one dictionary of
 * values, with some of them mirrored in plain fields. The first getInstance seeds the engine's own
 * entries, gatherGPUInfo adds what the device reports, and loadConfigFile merges a file and then
 * tells listeners. Merging never replaces a key that is already present, so the order of these
 * calls decides which value wins.
 */
#include "base/Configuration.h"

#include "base/Director.h"
#include "base/EventCustom.h"
#include "base/EventDispatcher.h"
#include "base/RefHolding.h"
#include "base/Version.h"
#include "platform/FileUtils.h"
#include "renderer/backend/Device.h"
#include "renderer/backend/DeviceInfo.h"

#include <new>

namespace kite {

namespace {

Configuration* configuration = nullptr;

using backend::FeatureType;

// Ties a device feature to its dictionary key and to the field that mirrors it, so one loop can
// fill both.
struct FeatureKey {
    FeatureType feature;
    const char* key;
    bool Configuration::*flag;
};

// The file keys that tune the 3D shaders, with the field each one sets.
struct IntSetting {
    const char* key;
    int Configuration::*field;
};

// Null when the key is absent or holds something other than a map. The result points into the
// given map, which must outlive it.
const ValueMap* mapEntry(const ValueMap& map, const char* key)
{
    auto found = map.find(key);
    if (found == map.end() || found->second.getKind() != Value::Kind::MAP) {
        return nullptr;
    }
    return &found->second.getMap();
}

const backend::DeviceInfo* deviceInfo()
{
    backend::Device* device = backend::Device::getInstance();
    return device ? device->getDeviceInfo() : nullptr;
}

int deviceLimit(int (backend::DeviceInfo::*limit)() const)
{
    const backend::DeviceInfo* info = deviceInfo();
    // Calls the chosen getter through a member pointer; without a device or its info the limit is
    // reported as 0.
    return info ? (info->*limit)() : 0;
}

} // namespace

Configuration::Configuration()
{
    // Made once and dispatched again for each file that loads.
    _loadedEvent = new (std::nothrow) EventCustom("config_file_loaded");
}

Configuration::~Configuration()
{
    delete _loadedEvent;
}

Configuration* Configuration::getInstance()
{
    if (!configuration) {
        configuration = new (std::nothrow) Configuration;
        if (configuration) {
            configuration->init();
        }
    }
    return configuration;
}

void Configuration::destroyInstance()
{
    releaseAndClear(configuration);
}

bool Configuration::init()
{
    // Being present before any file is read, these entries cannot be changed by one.
    _valueDict["kite.version"] = Value(engineVersion());
    _valueDict["kite.compiled_with_profiler"] = Value(false);
    _valueDict["kite.compiled_with_gl_state_cache"] = Value(true);
    _valueDict["kite.build_type"] = Value("RELEASE");
    return true;
}

void Configuration::gatherGPUInfo()
{
    static const FeatureKey features[] = {
        {FeatureType::ETC1, "supports_ETC1", &Configuration::_supportsETC1},
        {FeatureType::S3TC, "supports_S3TC", &Configuration::_supportsS3TC},
        {FeatureType::ATITC, "supports_ATITC", &Configuration::_supportsATITC},
        {FeatureType::PVRTC, "supports_PVRTC", &Configuration::_supportsPVRTC},
        {FeatureType::BGRA8888, "supports_BGRA8888", &Configuration::_supportsBGRA8888},
        {FeatureType::DISCARD_FRAMEBUFFER, "supports_discard_framebuffer", &Configuration::_supportsDiscardFramebuffer},
        {FeatureType::PACKED_DEPTH_STENCIL, "supports_OES_packed_depth_stencil",
         &Configuration::_supportsOESPackedDepthStencil},
        {FeatureType::VAO, "supports_vertex_array_object", &Configuration::_supportsVertexArrayObject},
        {FeatureType::MAPBUFFER, "supports_OES_map_buffer", &Configuration::_supportsMapBuffer},
        {FeatureType::DEPTH24, "supports_OES_depth24", &Configuration::_supportsOESDepth24},
    };

    const backend::DeviceInfo* info = deviceInfo();
    // Without a device the dictionary and the flags keep what they held.
    if (!info) {
        return;
    }
    _valueDict["vendor"] = Value(info->getVendor());
    _valueDict["renderer"] = Value(info->getRenderer());
    _valueDict["version"] = Value(info->getVersion());
    _valueDict["max_texture_size"] = Value(info->getMaxTextureSize());
    _valueDict["max_vertex_attributes"] = Value(info->getMaxAttributes());
    _valueDict["max_texture_units"] = Value(info->getMaxTextureUnits());
    _valueDict["max_samples_allowed"] = Value(info->getMaxSamplesAllowed());
    // Set without asking the device, unlike the features in the table.
    _supportsNPOT = true;
    _valueDict["supports_NPOT"] = Value(true);
    for (const FeatureKey& entry : features) {
        const bool supported = info->isFeatureSupported(entry.feature);
        // Flag and entry come from the same answer, so they agree after this call. Both are
        // overwritten, even if a file or setValue had supplied the key.
        this->*entry.flag = supported;
        _valueDict[entry.key] = Value(supported);
    }
    _glExtensions = info->getExtensions();
}

const Value& Configuration::getValue(const std::string& key, const Value& defaultValue) const
{
    auto found = _valueDict.find(key);
    // Returns a reference to the stored value or to the caller's own default, so that default must
    // live as long as the result is used.
    return found == _valueDict.end() ? defaultValue : found->second;
}

void Configuration::setValue(const std::string& key, const Value& value)
{
    // Replaces an existing entry, which loading a file does not. For a key in the settings table,
    // the matching field changes only at the next successful loadConfigFile.
    _valueDict[key] = value;
}

std::string Configuration::getInfo() const
{
    return Value(_valueDict).getDescription();
}

void Configuration::loadConfigFile(const std::string& filename)
{
    static const IntSetting settings[] = {
        {"kite.3d.max_dir_light_in_shader", &Configuration::_maxDirLightInShader},
        {"kite.3d.max_point_light_in_shader", &Configuration::_maxPointLightInShader},
        {"kite.3d.max_spot_light_in_shader", &Configuration::_maxSpotLightInShader},
        {"kite.3d.animate_quality", &Configuration::_animate3DQuality},
    };

    // Held in a local for the whole method, since metadata and data point into it.
    const ValueMap file = FileUtils::getInstance()->getValueMapFromFile(filename);
    const ValueMap* metadata = mapEntry(file, "metadata");
    const ValueMap* data = mapEntry(file, "data");
    if (!metadata || !data) {
        return;
    }
    auto format = metadata->find("format");
    // A file with no format entry, or with one other than 1, is dropped before anything is merged
    // and no event is sent.
    if (format == metadata->end() || format->second.toInt() != 1) {
        return;
    }

    for (const auto& entry : *data) {
        // emplace leaves existing keys alone. If setValue stored 0 for kite.3d.animate_quality and
        // the file says 2, the entry stays 0; of two files that share a key, the first one loaded
        // wins.
        _valueDict.emplace(entry.first, entry.second);
    }
    // Reads the merged dictionary, not the file, so a value set earlier through setValue reaches
    // its field too. A key found nowhere is filled in from the field's current value, so that
    // getValue and getInfo can report it.
    for (const IntSetting& setting : settings) {
        auto found = _valueDict.find(setting.key);
        if (found != _valueDict.end()) {
            this->*setting.field = found->second.toInt();
        } else {
            _valueDict[setting.key] = Value(this->*setting.field);
        }
    }

    Director* director = Director::getInstance();
    if (director && director->getEventDispatcher() && _loadedEvent) {
        // Sent last, so listeners see the merged entries and the updated fields.
        director->getEventDispatcher()->dispatchEvent(_loadedEvent);
    }
}

bool Configuration::checkForExtension(const std::string& name) const
{
    // A substring search over the text saved by gatherGPUInfo, so a name also matches as part of a
    // longer one, and real names are found only after that call.
    return _glExtensions.find(name) != std::string::npos;
}

int Configuration::getMaxTextureSize() const
{
    // Asks the device on each call instead of reading the dictionary, so it does not depend on
    // gatherGPUInfo, and changing the max_texture_size entry has no effect on it.
    return deviceLimit(&backend::DeviceInfo::getMaxTextureSize);
}

int Configuration::getMaxVertexAttributes() const
{
    return deviceLimit(&backend::DeviceInfo::getMaxAttributes);
}

int Configuration::getMaxTextureUnits() const
{
    return deviceLimit(&backend::DeviceInfo::getMaxTextureUnits);
}

} // namespace kite
