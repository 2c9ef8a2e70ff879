#pragma once

#include <string>

namespace glslopt {

// The body of the output: the preprocessed ES source without its
// preprocessor lines and without its global uniform, attribute and varying
// declarations (the translator declares those itself), with ES names
// replaced by their GLSL 4.50 ones (texture2D → texture, gl_FragColor →
// xlat_FragColor) and main renamed to the entry point.
// The name a declared variable has in the output: names GLSL 4.50 reserves
// get a prefix, as they do in the body.
std::string outputName(const std::string& name);

std::string rewriteBody(const std::string& preprocessed, const std::string& entryPoint);

} // namespace glslopt
