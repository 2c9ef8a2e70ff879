/*
 * Runs a shader source through glslang and turns its global declarations into lists the translator
 * can number and print. parseWithGlslang preprocesses the source, parses it, then walks the linker
 * objects at the end of the syntax tree. Symbols found there are sorted by storage qualifier and
 * described by name, type, precision and sizes. Locations keep their default of -1 here; the
 * caller assigns them. A failure leaves parsed false, with the reason in the log.
 */
#include "glslopt/GlslangFront.h"

#include <glslang/MachineIndependent/localintermediate.h>
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>

#include <mutex>

namespace glslopt {

namespace {

constexpr int kDefaultVersion = 100;
const auto kMessages = static_cast<EShMessages>(EShMsgDefault);

// glslang needs its process-wide setup before a TShader is used; call_once also makes threads that
// arrive during the setup wait for it.
void initializeGlslangOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { glslang::InitializeProcess(); });
}

Precision precisionOf(const glslang::TType& type)
{
    switch (type.getQualifier().precision) {
    case glslang::EpqHigh:
        return Precision::High;
    case glslang::EpqMedium:
        return Precision::Medium;
    case glslang::EpqLow:
        return Precision::Low;
    default:
        return Precision::Undefined;
    }
}

// The declaration type name, or empty for a type we do not translate.
std::string typeNameOf(const glslang::TType& type, BasicType& basic)
{
    const char* prefix = "";
    switch (type.getBasicType()) {
    case glslang::EbtFloat:
        basic = BasicType::Float;
        break;
    case glslang::EbtInt:
        basic = BasicType::Int;
        prefix = "i";
        break;
    case glslang::EbtBool:
        basic = BasicType::Bool;
        prefix = "b";
        break;
    case glslang::EbtSampler: {
        const glslang::TSampler& sampler = type.getSampler();
        if (sampler.dim == glslang::EsdCube) {
            basic = BasicType::TexCube;
            return "samplerCube";
        }
        if (sampler.dim == glslang::Esd2D) {
            basic = BasicType::Tex2D;
            return "sampler2D";
        }
        basic = BasicType::Other;
        return {};
    }
    default:
        basic = BasicType::Other;
        return {};
    }
    if (type.isMatrix()) {
        if (basic != BasicType::Float) {
            return {};
        }
        // GLSL names a matrix by columns first: 2 columns of 3 rows give mat2x3, while 3 by 3 is
        // plain mat3.
        const int columns = type.getMatrixCols();
        const int rows = type.getMatrixRows();
        return columns == rows ? "mat" + std::to_string(columns)
                               : "mat" + std::to_string(columns) + "x" + std::to_string(rows);
    }
    if (type.getVectorSize() > 1) {
        return std::string(prefix) + "vec" + std::to_string(type.getVectorSize());
    }
    // Indexed by the enumerator's value, so Float, Int and Bool must be 0, 1 and 2 in BasicType;
    // samplers have returned before this point.
    static const char* const scalars[] = {"float", "int", "bool"};
    return scalars[static_cast<int>(basic)];
}

// Fills the variable from the symbol; false for a type we cannot carry.
bool describe(const glslang::TIntermSymbol& symbol, Variable& variable)
{
    const glslang::TType& type = symbol.getType();
    if (type.isStruct()) {
        return false;
    }
    variable.name = symbol.getName().c_str();
    variable.typeName = typeNameOf(type, variable.type);
    if (variable.typeName.empty()) {
        return false;
    }
    variable.precision = precisionOf(type);
    // For a matrix the vector size is the length of one column: mat4 gives 4 and 4, vec3 gives 3
    // and 1, a float 1 and 1.
    variable.vectorSize = type.isMatrix() ? type.getMatrixRows() : type.getVectorSize();
    variable.matrixSize = type.isMatrix() ? type.getMatrixCols() : 1;
    variable.arraySize = type.isArray() ? type.getOuterArraySize() : 0;
    return true;
}

// The linker objects: every global the source declared, in order.
const glslang::TIntermSequence* linkerObjects(glslang::TIntermediate* intermediate)
{
    glslang::TIntermAggregate* root = intermediate ? intermediate->getTreeRoot()->getAsAggregate() : nullptr;
    if (!root || root->getSequence().empty()) {
        return nullptr;
    }
    // glslang puts the linker objects last among the root's children, so a last child of another
    // kind means there is no list to read.
    glslang::TIntermAggregate* last = root->getSequence().back()->getAsAggregate();
    return last && last->getOp() == glslang::EOpLinkerObjects ? &last->getSequence() : nullptr;
}

// Appends to the lists until a type cannot be described, then logs its name and returns false;
// entries appended before that stay in place.
bool readDeclarations(glslang::TIntermediate* intermediate, Declarations& declarations, std::string& log)
{
    const glslang::TIntermSequence* objects = linkerObjects(intermediate);
    if (!objects) {
        // A shader without globals is valid, so this is success with empty lists.
        return true;
    }
    for (TIntermNode* node : *objects) {
        const glslang::TIntermSymbol* symbol = node->getAsSymbolNode();
        // Built-ins such as gl_Position can be listed too; GLSL declares them itself, so they must
        // not reach the output's declarations.
        if (!symbol || symbol->getName().compare(0, 3, "gl_") == 0) {
            continue;
        }
        std::vector<Variable>* list = nullptr;
        switch (symbol->getQualifier().storage) {
        case glslang::EvqVaryingIn:
            list = &declarations.inputs;
            break;
        case glslang::EvqVaryingOut:
            list = &declarations.outputs;
            break;
        case glslang::EvqUniform:
            // Samplers have uniform storage as well, but need their own list: they get a binding
            // of their own, while the other uniforms share one buffer.
            list = symbol->getType().getBasicType() == glslang::EbtSampler ? &declarations.textures
                                                                           : &declarations.uniforms;
            break;
        default:
            // Constants and plain globals need no entry, as their declarations stay in the body
            // text.
            continue;
        }
        Variable variable;
        if (!describe(*symbol, variable)) {
            log += "ERROR: the type of '" + std::string(symbol->getName().c_str()) + "' cannot be translated\n";
            return false;
        }
        list->push_back(std::move(variable));
    }
    return true;
}

} // namespace

FrontResult parseWithGlslang(ShaderType type, const char* source)
{
    initializeGlslangOnce();
    FrontResult result;
    const EShLanguage stage = type == ShaderType::Vertex ? EShLangVertex : EShLangFragment;
    glslang::TShader shader(stage);
    shader.setStrings(&source, 1);
    glslang::TShader::ForbidIncluder includer;
    std::string preprocessed;
    if (!shader.preprocess(GetDefaultResources(), kDefaultVersion, EEsProfile, false, false, kMessages, &preprocessed,
                           includer)) {
        result.log = shader.getInfoLog();
        return result;
    }
    if (!shader.parse(GetDefaultResources(), kDefaultVersion, EEsProfile, false, false, kMessages, includer)) {
        result.log = shader.getInfoLog();
        return result;
    }
    // The log is assigned before readDeclarations runs, because that call appends its own error to
    // it.
    result.log = shader.getInfoLog();
    result.preprocessed = std::move(preprocessed);
    result.parsed = readDeclarations(shader.getIntermediate(), result.declarations, result.log);
    return result;
}

} // namespace glslopt
