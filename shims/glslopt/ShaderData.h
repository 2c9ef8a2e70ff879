#pragma once

// What the translator keeps of one shader: the reflection in the order the
// callers read it and the texts it hands out.

#include "glslopt/Translator.h"

#include <string>
#include <vector>

namespace glslopt {

struct Variable {
    std::string name;
    // The GLSL type as written in a declaration, array size apart.
    std::string typeName;
    BasicType type = BasicType::Float;
    Precision precision = Precision::Undefined;
    int vectorSize = 1;
    int matrixSize = 1;
    int arraySize = 0;
    int location = -1;
};

struct Declarations {
    std::vector<Variable> inputs;
    std::vector<Variable> outputs;
    std::vector<Variable> uniforms;
    std::vector<Variable> textures;
};

struct Shader {
    ShaderType type = ShaderType::Vertex;
    Declarations declarations;
    int uniformTotalSize = 0;
    std::string output;
    std::string rawOutput;
    std::string log;
};

} // namespace glslopt
