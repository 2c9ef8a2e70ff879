/*
 * Translates an ES shader into desktop GLSL text and keeps the reflection data that callers query
 * by index. optimize drives the work: the glslang front end supplies declarations and preprocessed
 * source, locations and uniform offsets are assigned, and buildOutput joins fresh declarations,
 * the rewritten body and a new main. The accessors then read the finished Shader, and accept a
 * null one. A Shader holds no link to its Context, so the two may be freed in either order.
 */
#include "glslopt/Translator.h"

#include "glslopt/GlslangFront.h"
#include "glslopt/ShaderData.h"
#include "glslopt/SourceRewrite.h"
#include "glslopt/UniformLayout.h"

#include <new>
#include <string>

namespace glslopt {

struct Context {
    Target target = Target::Metal;
};

namespace {

std::string arraySuffix(const Variable& variable)
{
    // Built by appending, which GCC's optimiser reads without false overlap
    // warnings.
    std::string suffix;
    if (variable.arraySize > 0) {
        suffix += '[';
        suffix += std::to_string(variable.arraySize);
        suffix += ']';
    }
    return suffix;
}

// Uses outputName so that the declaration matches the body: a vec4 named filter with array size 2
// gives "vec4 xlat_filter[2];".
std::string declaration(const Variable& variable)
{
    return variable.typeName + " " + outputName(variable.name) + arraySuffix(variable) + ";\n";
}

// Locations in declaration order, one per variable, arrays taking one per
// element.
void numberInOrder(std::vector<Variable>& variables)
{
    // For example, array sizes 0, 3 and 0 give locations 0, 1 and 4.
    int next = 0;
    for (Variable& variable : variables) {
        variable.location = next;
        next += variable.arraySize > 0 ? variable.arraySize : 1;
    }
}

// Reads the locations as they stand, so inputs, textures and uniforms must have been numbered
// first. Varyings carry no location in either stage, which leaves them to be matched by name.
std::string buildOutput(const Shader& shader, const std::string& body)
{
    const bool vertex = shader.type == ShaderType::Vertex;
    const int bindingBase = vertex ? kVertexBindingBase : 0;
    const char* stageNumber = vertex ? "1" : "2";
    const Declarations& declarations = shader.declarations;
    std::string out = "#version 450 core\n";
    for (const Variable& input : declarations.inputs) {
        out += vertex ? "layout(location = " + std::to_string(input.location) + ") in " : std::string("in ");
        out += declaration(input);
    }
    for (const Variable& output : declarations.outputs) {
        out += "out " + declaration(output);
    }
    if (!vertex) {
        out += "layout(location = 0) out vec4 xlat_FragColor;\n";
    }
    // GLSL does not allow a block without members, so a shader without uniforms gets none. The
    // block has no instance name, which keeps its members visible to the body under their plain
    // names. A uniform's location is its byte offset here.
    if (!declarations.uniforms.empty()) {
        out += "layout(std430, binding = " + std::to_string(bindingBase + kUniformBufferIndex) +
               ") readonly buffer xlatMtlShaderUniform" + stageNumber + " {\n";
        for (const Variable& uniform : declarations.uniforms) {
            out += "    layout(offset = " + std::to_string(uniform.location) + ") " + declaration(uniform);
        }
        out += "};\n";
    }
    for (const Variable& texture : declarations.textures) {
        out +=
            "layout(binding = " + std::to_string(bindingBase + texture.location) + ") uniform " + declaration(texture);
    }
    if (vertex) {
        // Metal's viewport maps depth into [near, far]; the encoder sets
        // (near, far - near) for depth-tested draws and (0, 1) otherwise.
        out += "uniform vec2 xlatMtlDepthRange;\n";
    }
    out += body;
    // Must be the name optimize passes to rewriteBody for this stage, as the new main calls the
    // shader's renamed one.
    const std::string entry = std::string("xlatMtlMain") + stageNumber;
    out += "\nvoid main()\n{\n    " + entry + "();\n";
    if (vertex) {
        // After the division by w, depth is x + y * (z / w). With near 0.2 and far 0.8 the pair is
        // (0.2, 0.6), so a z / w of 0.5 gives 0.5; the pair (0, 1) changes nothing.
        out += "    gl_Position.z = xlatMtlDepthRange.x * gl_Position.w + xlatMtlDepthRange.y * gl_Position.z;\n";
    }
    out += "}\n";
    return out;
}

VariableDesc descOf(const std::vector<Variable>& variables, int index)
{
    // The negative test comes first because the cast would turn -1 into a huge index. An index out
    // of range yields a default description.
    if (index < 0 || static_cast<size_t>(index) >= variables.size()) {
        return {};
    }
    const Variable& variable = variables[static_cast<size_t>(index)];
    return {variable.name.c_str(), variable.type,      variable.precision, variable.vectorSize,
            variable.matrixSize,   variable.arraySize, variable.location};
}

int countOf(const std::vector<Variable>& variables)
{
    return static_cast<int>(variables.size());
}

} // namespace

Context* initialize(Target target)
{
    auto* context = new (std::nothrow) Context;
    if (context) {
        context->target = target;
    }
    return context;
}

void cleanup(Context* context)
{
    delete context;
}

// Returns null for a missing argument, a target other than Metal or a failed allocation. A source
// that does not parse still yields a Shader, which the caller must delete, so that its log can be
// read.
Shader* optimize(Context* context, ShaderType type, const char* source, unsigned /*options*/)
{
    if (!context || !source || context->target != Target::Metal) {
        return nullptr;
    }
    FrontResult front = parseWithGlslang(type, source);
    auto* shader = new (std::nothrow) Shader;
    if (!shader) {
        return nullptr;
    }
    shader->type = type;
    shader->log = std::move(front.log);
    if (!front.parsed) {
        return shader; // the log says why; no output
    }
    shader->declarations = std::move(front.declarations);
    shader->rawOutput = std::move(front.preprocessed);
    // Numbering and layout come before buildOutput, which prints these locations; until then they
    // are -1.
    numberInOrder(shader->declarations.inputs);
    numberInOrder(shader->declarations.textures);
    shader->uniformTotalSize = layOutUniforms(shader->declarations.uniforms);
    const std::string entry = type == ShaderType::Vertex ? "xlatMtlMain1" : "xlatMtlMain2";
    shader->output = buildOutput(*shader, rewriteBody(shader->rawOutput, entry));
    return shader;
}

// Null also when translation failed, unlike getRawOutput, which then gives an empty string. The
// pointer belongs to the Shader and ends with shaderDelete.
const char* getOutput(Shader* shader)
{
    return shader && !shader->output.empty() ? shader->output.c_str() : nullptr;
}

const char* getRawOutput(Shader* shader)
{
    return shader ? shader->rawOutput.c_str() : nullptr;
}

const char* getLog(Shader* shader)
{
    return shader ? shader->log.c_str() : nullptr;
}

int shaderGetInputCount(Shader* shader)
{
    return shader ? countOf(shader->declarations.inputs) : 0;
}

VariableDesc shaderGetInputDesc(Shader* shader, int index)
{
    return shader ? descOf(shader->declarations.inputs, index) : VariableDesc{};
}

int shaderGetUniformCount(Shader* shader)
{
    return shader ? countOf(shader->declarations.uniforms) : 0;
}

int shaderGetUniformTotalSize(Shader* shader)
{
    return shader ? shader->uniformTotalSize : 0;
}

VariableDesc shaderGetUniformDesc(Shader* shader, int index)
{
    return shader ? descOf(shader->declarations.uniforms, index) : VariableDesc{};
}

int shaderGetTextureCount(Shader* shader)
{
    return shader ? countOf(shader->declarations.textures) : 0;
}

// The location here is the texture's slot without the stage's binding base, which is added just in
// the output text.
VariableDesc shaderGetTextureDesc(Shader* shader, int index)
{
    return shader ? descOf(shader->declarations.textures, index) : VariableDesc{};
}

void shaderDelete(Shader* shader)
{
    delete shader;
}

} // namespace glslopt
