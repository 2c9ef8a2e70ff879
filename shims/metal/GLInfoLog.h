#pragma once

// The driver's compile and link logs, as text without the closing NUL.

#include "metal/GL.h"

#include <string>

namespace mtl {

std::string shaderInfoLog(GLuint shader);
std::string programInfoLog(GLuint program);

} // namespace mtl
