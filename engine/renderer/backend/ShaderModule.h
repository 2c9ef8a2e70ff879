#pragma once

#include "base/Ref.h"
#include "renderer/backend/Types.h"

namespace kite::backend {

// One compiled shader of one stage, made by the device for the shader
// cache. The implementation holds the compiled code and its reflection.
class ShaderModule : public Ref {
public:
    ShaderStage getShaderStage() const { return _stage; }

protected:
    explicit ShaderModule(ShaderStage stage) : _stage(stage) {}
    ~ShaderModule() override = default;

private:
    ShaderStage _stage;
};

} // namespace kite::backend
