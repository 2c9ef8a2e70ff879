/*
 * Pairs the two shader modules of a program and answers questions about their uniforms and
 * attributes. Both come from ShaderCache at construction and stay retained until destruction, and
 * each getter forwards to the module of its stage. A missing module is tolerated: its maps are
 * empty and its highest location is -1.
 */
#include "renderer/backend/metal/ProgramMTL.h"

#include "renderer/backend/ShaderCache.h"

namespace kite::backend {

namespace {

const UniformInfoMap& emptyUniforms()
{
    // The getters return a reference, so the empty map must outlive the call; one static instance
    // serves every program.
    static const UniformInfoMap empty;
    return empty;
}

ShaderModuleMTL* retainedModule(ShaderModule* module)
{
    // The cast is unchecked, so the cache must hand out Metal modules.
    auto* metal = static_cast<ShaderModuleMTL*>(module);
    if (metal) {
        metal->retain();
    }
    return metal;
}

} // namespace

ProgramMTL::ProgramMTL(const std::string& vertexShader, const std::string& fragmentShader)
    : Program(vertexShader, fragmentShader),
      _vertexShader(retainedModule(ShaderCache::newVertexShaderModule(vertexShader))),
      _fragmentShader(retainedModule(ShaderCache::newFragmentShaderModule(fragmentShader)))
{}

ProgramMTL::~ProgramMTL()
{
    if (_vertexShader) {
        _vertexShader->release();
    }
    if (_fragmentShader) {
        _fragmentShader->release();
    }
}

const UniformInfoMap& ProgramMTL::getVertexUniformInfos() const
{
    return _vertexShader ? _vertexShader->getUniforms() : emptyUniforms();
}

const UniformInfoMap& ProgramMTL::getFragmentUniformInfos() const
{
    return _fragmentShader ? _fragmentShader->getUniforms() : emptyUniforms();
}

int32_t ProgramMTL::getMaxVertexLocation() const
{
    return _vertexShader ? _vertexShader->getMaxLocation() : -1;
}

int32_t ProgramMTL::getMaxFragmentLocation() const
{
    return _fragmentShader ? _fragmentShader->getMaxLocation() : -1;
}

AttributeBindInfoMap ProgramMTL::getActiveAttributes() const
{
    return _vertexShader ? _vertexShader->getAttributeInfo() : AttributeBindInfoMap{};
}

} // namespace kite::backend
