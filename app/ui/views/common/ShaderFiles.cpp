/*
 * Finds and reads a shader pair and has the shader cache translate each source, so that a broken
 * file is logged by name at load time. A failed translation still returns the sources.
 */
#include "ui/views/common/ShaderFiles.h"

#include "console/FirstMention.h"
#include "console/Log.h"
#include "platform/FileUtils.h"
#include "renderer/backend/ShaderCache.h"
#include "renderer/backend/ShaderModule.h"

namespace {

// Says a file's translation failure the first time it is met.
void sayFailure(const std::string& file, kite::backend::ShaderStage stage, const std::string& source)
{
    const std::string failure = shaderTranslationFailure(stage, source);
    // The failure is tested first, so a file that translates is never counted as mentioned.
    if (!failure.empty() && kite::firstMention("shader " + file))
        kite::logError("The shader %s does not translate: %s", file.c_str(), failure.c_str());
}

} // namespace

ShaderSources loadShaderSources(const std::string& vertexFile, const std::string& fragmentFile)
{
    const kite::FileUtils* files = kite::FileUtils::getInstance();
    const std::string vertexPath = files->fullPathForFilename(vertexFile);
    const std::string fragmentPath = files->fullPathForFilename(fragmentFile);
    ShaderSources sources;
    // One missing file is enough to return both sources empty, with found false and nothing read.
    if (vertexPath.empty() || fragmentPath.empty())
        return sources;
    sources.found = true;
    sources.vertex = files->getStringFromFile(vertexPath);
    sources.fragment = files->getStringFromFile(fragmentPath);
    sayFailure(vertexFile, kite::backend::ShaderStage::VERTEX, sources.vertex);
    sayFailure(fragmentFile, kite::backend::ShaderStage::FRAGMENT, sources.fragment);
    return sources;
}

std::string shaderTranslationFailure(kite::backend::ShaderStage stage, const std::string& source)
{
    const kite::backend::ShaderModule* module = kite::backend::ShaderCache::newShaderModule(stage, source);
    // No module gives the same empty text as a success, so an empty result alone does not prove
    // that the source translates.
    return module ? module->getFailure() : std::string();
}
