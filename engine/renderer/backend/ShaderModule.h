#pragma once

#include <string>
#include <utility>

#include "base/Ref.h"
#include "renderer/backend/Types.h"

namespace kite::backend {

// One compiled shader of one stage, made by the device for the shader
// cache. The implementation holds the compiled code and its reflection.
class ShaderModule : public Ref {
public:
    ShaderStage getShaderStage() const { return _stage; }
    // Why the source has no usable translation (the translator's or the
    // compiler's message); empty when it has one.
    const std::string& getFailure() const { return _failure; }

protected:
    explicit ShaderModule(ShaderStage stage) : _stage(stage) {}
    ~ShaderModule() override = default;
    void setFailure(std::string failure) { _failure = std::move(failure); }

private:
    ShaderStage _stage;
    std::string _failure;
};

} // namespace kite::backend
