#pragma once

#include "base/Ref.h"
#include "renderer/backend/Types.h"

#include <string>

namespace kite::backend {

class ShaderModule;

// Compiles each distinct shader source once per run. Modules are kept by
// stage and full source, so two sources never share a module, whatever
// their hashes.
class ShaderCache : public Ref {
public:
    // Releases every cached module (modules still held elsewhere live on).
    static void destroyInstance();

    static ShaderModule* newVertexShaderModule(const std::string& source);
    static ShaderModule* newFragmentShaderModule(const std::string& source);
    // The cached module of that stage and source, made by the device on the
    // first request. The cache keeps its own reference and adds none for the
    // caller, who retains a module it keeps. Null without a device.
    static ShaderModule* newShaderModule(ShaderStage stage, const std::string& source);

private:
    ShaderCache() = default;
};

} // namespace kite::backend
