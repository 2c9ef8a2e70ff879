#pragma once

#include "renderer/backend/ShaderModule.h"
#include "renderer/backend/Types.h"

#include <memory>
#include <string>
#include <vector>

namespace mtl {
class Device;
class Function;
} // namespace mtl

namespace kite::backend {

// Staging bytes of one stage's uniform block, shared by the module and the
// pipelines made from it.
using UniformBlock = std::shared_ptr<std::vector<unsigned char>>;

// One GLSL shader translated for Metal, reflected and compiled. Failures
// are written to the system log and leave the module without a function;
// the reflection is read before compiling, so it answers either way.
class ShaderModuleMTL : public ShaderModule {
public:
    ShaderModuleMTL(::mtl::Device* device, ShaderStage stage, const std::string& source);
    ~ShaderModuleMTL() override;

    ::mtl::Function* getMTLFunction() const { return _mtlFunction; }
    const UniformBlock& getUniformBlock() const { return _uniformBlock; }
    const UniformInfoMap& getUniforms() const { return _uniformInfos; }
    const AttributeBindInfoMap& getAttributeInfo() const { return _attributeInfo; }
    int getMaxLocation() const { return _maxLocation; }
    // Bytes of the uniform block; 0 without uniforms.
    int getUniformBlockSize() const { return _uniformBlock ? static_cast<int>(_uniformBlock->size()) : 0; }

private:
    ::mtl::Function* _mtlFunction = nullptr;
    UniformBlock _uniformBlock;
    UniformInfoMap _uniformInfos;
    AttributeBindInfoMap _attributeInfo;
    int _maxLocation = -1;
};

} // namespace kite::backend
