/*
 * Gives a render pipeline the vertex and fragment modules of a program, along with the uniform and
 * attribute information read from them.
 */
#pragma once

#include "renderer/backend/Program.h"
#include "renderer/backend/metal/ShaderModuleMTL.h"

#include <string>

namespace kite::backend {

// A vertex and a fragment module, taken from the shader cache and held.
class ProgramMTL : public Program {
public:
    ProgramMTL(const std::string& vertexShader, const std::string& fragmentShader);
    ~ProgramMTL() override;

    const UniformInfoMap& getVertexUniformInfos() const override;
    const UniformInfoMap& getFragmentUniformInfos() const override;
    int32_t getMaxVertexLocation() const override;
    int32_t getMaxFragmentLocation() const override;
    AttributeBindInfoMap getActiveAttributes() const override;

    // Borrowed pointers: the program keeps its reference, so a caller that needs a module for
    // longer than the program lives must retain it. Null when the module is missing.
    ShaderModuleMTL* getVertexShader() const { return _vertexShader; }
    ShaderModuleMTL* getFragmentShader() const { return _fragmentShader; }

private:
    ShaderModuleMTL* _vertexShader = nullptr;
    ShaderModuleMTL* _fragmentShader = nullptr;
};

} // namespace kite::backend
