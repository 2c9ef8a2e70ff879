#pragma once

// The GLSL translator the Metal shader module calls: OpenGL ES 2.0 GLSL in,
// the "Metal source" our shims/metal library compiles out (GLSL 4.50 core
// with the module's contract: entry points xlatMtlMain1 and xlatMtlMain2,
// attributes at fixed locations, each stage's uniforms in one buffer block
// at explicit offsets, textures at their indices), with the reflection of
// its inputs, uniforms and textures.

namespace glslopt {

enum class Target { OpenGL = 0, OpenGLES20 = 1, OpenGLES30 = 2, Metal = 3 };
enum class ShaderType { Vertex = 0, Fragment = 1 };
enum class BasicType { Float = 0, Int = 1, Bool = 2, Tex2D = 3, Tex3D = 4, TexCube = 5, Other = 6 };
enum class Precision { High = 0, Medium = 1, Low = 2, Undefined = 3 };

struct Context;
struct Shader;

// One variable as reflected: vectorSize is the component count (rows of a
// matrix), matrixSize the column count (1 when not a matrix), arraySize 0
// when not an array; location is the attribute index, the byte offset in
// the uniform block or the texture index.
struct VariableDesc {
    const char* name = nullptr;
    BasicType type = BasicType::Float;
    Precision precision = Precision::Undefined;
    int vectorSize = 0;
    int matrixSize = 0;
    int arraySize = 0;
    int location = -1;
};

Context* initialize(Target target);
void cleanup(Context* context);

// Null without a Metal context or a source. A source that does not parse as
// OpenGL ES 2.0 GLSL of that stage gives a shader without output whose log
// says why.
Shader* optimize(Context* context, ShaderType type, const char* source, unsigned options);
// Null when the shader has no translation.
const char* getOutput(Shader* shader);
// The source after preprocessing, before the rewrite.
const char* getRawOutput(Shader* shader);
const char* getLog(Shader* shader);

int shaderGetInputCount(Shader* shader);
VariableDesc shaderGetInputDesc(Shader* shader, int index);
int shaderGetUniformCount(Shader* shader);
// Bytes of the stage's uniform block, rounded up to its largest alignment.
int shaderGetUniformTotalSize(Shader* shader);
// In increasing offset order.
VariableDesc shaderGetUniformDesc(Shader* shader, int index);
int shaderGetTextureCount(Shader* shader);
VariableDesc shaderGetTextureDesc(Shader* shader, int index);

void shaderDelete(Shader* shader);

// Texture units and buffer bindings of a stage in the output: fragment
// index i at i, vertex index i at this base + i.
constexpr int kVertexBindingBase = 16;
// The buffer index both stages' uniform blocks sit at.
constexpr int kUniformBufferIndex = 1;

} // namespace glslopt
