#pragma once

#include <string>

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
