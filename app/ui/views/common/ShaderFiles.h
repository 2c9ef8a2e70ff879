#pragma once

#include "renderer/backend/Types.h"

#include <string>

// The files of a view's shader pair under the resource folder's search
// paths.
struct ShaderPair {
    const char* vertex;
    const char* fragment;
};

inline constexpr ShaderPair waterfallShaderFiles{"shaders/WaterfallShader.vsh", "shaders/WaterfallShader.fsh"};
inline constexpr ShaderPair powerShaderFiles{"shaders/PowerLayerShader.vsh", "shaders/PowerLayerShader.fsh"};
// Every pair the views load, for the launch's resource check.
inline constexpr ShaderPair viewShaderFiles[] = {waterfallShaderFiles, powerShaderFiles};

// The sources of a view's shader pair, read from files under the resource
// folder's search paths (such as "shaders/PowerLayerShader.vsh").
struct ShaderSources {
    std::string vertex;
    std::string fragment;
    bool found = false; // both files were found
};

// Reads both files and has the device translate each source once. A file
// whose source does not translate (a damaged install) is said once for the
// whole run, by its name with the translator's message and never with its
// bytes; its program then draws nothing.
ShaderSources loadShaderSources(const std::string& vertexFile, const std::string& fragmentFile);

// Why the device does not translate the source for that stage; empty when
// it does, and when there is no device to ask. Each source is translated
// once per run, whoever asks first.
std::string shaderTranslationFailure(kite::backend::ShaderStage stage, const std::string& source);
