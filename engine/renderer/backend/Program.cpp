/*
 * Merges the two stages' reflection maps into one answer per uniform name, so a caller can set a
 * uniform without knowing which stage declares it.
 */
#include "renderer/backend/Program.h"

namespace kite::backend {

namespace {
const UniformInfo* find(const UniformInfoMap& infos, const std::string& name)
{
    auto found = infos.find(name);
    return found == infos.end() ? nullptr : &found->second;
}
} // namespace

UniformLocation Program::getUniformLocation(const std::string& name) const
{
    const UniformInfo* vertex = find(getVertexUniformInfos(), name);
    const UniformInfo* fragment = find(getFragmentUniformInfos(), name);
    if (vertex && fragment) {
        // A name at 64 in the vertex stage and 0 in the fragment stage gives {0,
        // VERTEX_AND_FRAGMENT, 64}.
        return {fragment->location, ShaderStage::VERTEX_AND_FRAGMENT, vertex->location};
    }
    if (fragment) {
        return {fragment->location, ShaderStage::FRAGMENT};
    }
    if (vertex) {
        return {vertex->location, ShaderStage::VERTEX};
    }
    return {};
}

} // namespace kite::backend
