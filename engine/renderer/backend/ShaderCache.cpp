/*
 * Compiles shaders through the device on first request and afterwards serves them from a static
 * map keyed by stage and source. Both stage-specific calls lead into newShaderModule, and entries
 * stay until destroyInstance releases them all.
 */
#include "renderer/backend/ShaderCache.h"

#include "base/RefHolding.h"
#include "renderer/backend/Device.h"
#include "renderer/backend/ShaderModule.h"

#include <unordered_map>
#include <utility>

namespace kite::backend {

namespace {

using ShaderKey = std::pair<ShaderStage, std::string>;

struct ShaderKeyHash {
    std::size_t operator()(const ShaderKey& key) const noexcept
    {
        // VERTEX is 0 and leaves the text's hash as it is; FRAGMENT is 1 and flips its lowest bit,
        // so the same text hashes differently for each stage.
        return std::hash<std::string>{}(key.second) ^ static_cast<std::size_t>(key.first);
    }
};

// Keyed by the whole source: a hash hit is confirmed by comparing the text.
std::unordered_map<ShaderKey, ShaderModule*, ShaderKeyHash>& cachedModules()
{
    static std::unordered_map<ShaderKey, ShaderModule*, ShaderKeyHash> modules;
    return modules;
}

} // namespace

void ShaderCache::destroyInstance()
{
    releaseAll(cachedModules());
}

ShaderModule* ShaderCache::newVertexShaderModule(const std::string& source)
{
    return newShaderModule(ShaderStage::VERTEX, source);
}

ShaderModule* ShaderCache::newFragmentShaderModule(const std::string& source)
{
    return newShaderModule(ShaderStage::FRAGMENT, source);
}

ShaderModule* ShaderCache::newShaderModule(ShaderStage stage, const std::string& source)
{
    auto& modules = cachedModules();
    ShaderKey key{stage, source};
    if (auto found = modules.find(key); found != modules.end()) {
        return found->second;
    }
    Device* device = Device::getInstance();
    ShaderModule* module = device ? device->newShaderModule(stage, source) : nullptr;
    // Null is not cached, so a later request tries the device again. A module that exists but
    // reports a failure is cached like any other.
    if (module) {
        modules.emplace(std::move(key), module);
    }
    return module;
}

} // namespace kite::backend
