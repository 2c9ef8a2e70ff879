/*
 * Turns one GLSL stage into a Metal function. The constructor hands the source to the translator,
 * reads attributes, uniforms and textures out of the translated shader, then compiles the Metal
 * text and looks up the stage's entry point. Reflection comes before compilation, so the lookup
 * tables are filled even when there is no device or the compiler refuses the text. Uniforms and
 * textures share one map, keyed by name.
 */
#include "renderer/backend/metal/ShaderModuleMTL.h"

#include "appkit/SystemLog.h"
#include "glslopt/Translator.h"
#include "metal/Device.h"
#include "metal/Library.h"

namespace kite::backend {

namespace {

// The translator's message with every byte that is not printable text
// written as \xNN: it quotes the token it stopped at, which in a damaged
// file may be any byte.
std::string printable(const char* message)
{
    std::string text;
    for (const char* at = message; *at; ++at) {
        // Going through unsigned char keeps bytes from 0x80 up positive. Where char is signed they
        // would otherwise index before the start of digits.
        const auto byte = static_cast<unsigned char>(*at);
        if ((byte >= 0x20 && byte < 0x7f) || byte == '\n') {
            text.push_back(*at);
        } else {
            static constexpr char digits[] = "0123456789abcdef";
            // The high half of the byte comes first: 0xc3 gives digits[12] and digits[3], so the
            // text gains \xc3.
            text += {'\\', 'x', digits[byte >> 4], digits[byte & 0xf]};
        }
    }
    return text;
}

// The context and the shader of one translation, freed on every path.
class Translation {
public:
    // The context is declared before the shader and so is initialized first, which the shader's
    // initializer depends on.
    Translation(ShaderStage stage, const std::string& source)
        : _context(glslopt::initialize(glslopt::Target::Metal)),
          _shader(glslopt::optimize(
              _context, stage == ShaderStage::VERTEX ? glslopt::ShaderType::Vertex : glslopt::ShaderType::Fragment,
              source.c_str(), 0))
    {}
    ~Translation()
    {
        // The shader goes first, because it was made from the context.
        glslopt::shaderDelete(_shader);
        glslopt::cleanup(_context);
    }
    // A copy would free the same context and shader a second time.
    Translation(const Translation&) = delete;
    Translation& operator=(const Translation&) = delete;

    glslopt::Shader* shader() const { return _shader; }

private:
    glslopt::Context* _context;
    glslopt::Shader* _shader;
};

void parseAttributes(glslopt::Shader* shader, AttributeBindInfoMap& attributes)
{
    const int count = glslopt::shaderGetInputCount(shader);
    for (int i = 0; i < count; ++i) {
        const glslopt::VariableDesc input = glslopt::shaderGetInputDesc(shader, i);
        AttributeBindInfo info;
        info.attributeName = input.name;
        info.location = input.location;
        attributes[input.name] = info;
    }
}

// Each uniform's size runs to the next one's offset (or the block's end),
// so it takes in any padding after it.
void parseUniforms(glslopt::Shader* shader, UniformBlock& block, UniformInfoMap& uniforms, int& maxLocation)
{
    // The block is made zero-filled at its full size. With no uniforms it stays null, which the
    // size getter reports as 0.
    const int total = glslopt::shaderGetUniformTotalSize(shader);
    if (total > 0) {
        block = std::make_shared<std::vector<unsigned char>>(static_cast<size_t>(total));
    }
    const int count = glslopt::shaderGetUniformCount(shader);
    for (int i = 0; i < count; ++i) {
        // Offsets 0, 64 and 80 in a block of 96 bytes give sizes 64, 16 and 16. This relies on the
        // translator listing uniforms in ascending offset order.
        const int next = i + 1 < count ? glslopt::shaderGetUniformDesc(shader, i + 1).location : total;
        const glslopt::VariableDesc uniform = glslopt::shaderGetUniformDesc(shader, i);
        UniformInfo info;
        info.count = uniform.arraySize >= 2 ? uniform.arraySize : 1;
        info.location = uniform.location;
        info.type = static_cast<unsigned int>(uniform.type);
        info.isArray = true;
        info.size = static_cast<unsigned int>(next - uniform.location);
        info.isMatrix = uniform.matrixSize >= 2;
        // Metal gives a three-component float vector 16 bytes where tightly packed data has 12, so
        // these are marked for conversion.
        info.needConvert = uniform.vectorSize == 3;
        uniforms[uniform.name] = info;
        if (maxLocation < uniform.location) {
            maxLocation = uniform.location + 1;
        }
    }
}

// Textures take no bytes in the uniform block, hence size 0. Running after parseUniforms, an entry
// here replaces a uniform of the same name.
void parseTextures(glslopt::Shader* shader, UniformInfoMap& uniforms)
{
    const int count = glslopt::shaderGetTextureCount(shader);
    for (int i = 0; i < count; ++i) {
        const glslopt::VariableDesc texture = glslopt::shaderGetTextureDesc(shader, i);
        UniformInfo info;
        info.count = texture.arraySize;
        info.location = texture.location;
        info.type = 0;
        info.isArray = texture.arraySize > 0;
        info.size = 0;
        uniforms[texture.name] = info;
    }
}

} // namespace

ShaderModuleMTL::ShaderModuleMTL(::mtl::Device* device, ShaderStage stage, const std::string& source)
    : ShaderModule(stage)
{
    _uniformInfos.max_load_factor(1.0F);
    _attributeInfo.max_load_factor(1.0F);
    // Lives until the constructor returns, so the shader stays valid while its reflection and
    // Metal text are in use.
    Translation translation(stage, source);
    glslopt::Shader* shader = translation.shader();
    const char* metalSource = shader ? glslopt::getOutput(shader) : nullptr;
    if (!metalSource) {
        // The message only: the source may be anything (a damaged file's
        // bytes), and its name is the caller's to say.
        const char* log = shader ? glslopt::getLog(shader) : nullptr;
        setFailure(log && *log ? printable(log) : "the translator gave no reason");
        appkit::systemLog("Can not translate a GLSL %s shader of %zu bytes: %s",
                          stage == ShaderStage::VERTEX ? "vertex" : "fragment", source.size(), getFailure().c_str());
        return;
    }
    parseAttributes(shader, _attributeInfo);
    parseUniforms(shader, _uniformBlock, _uniformInfos, _maxLocation);
    parseTextures(shader, _uniformInfos);
    // Without a device the module stops at reflection: no function and no failure is recorded.
    if (!device) {
        return;
    }
    std::string error;
    ::mtl::Library* library = device->newLibraryWithSource(metalSource, error);
    if (!library) {
        setFailure(error);
        appkit::systemLog("Can not compile metal shader: %s", error.c_str());
        appkit::systemLog("%s", metalSource);
        return;
    }
    // Each stage has its own entry point name, which must match the one the translator writes into
    // the Metal text.
    _mtlFunction = library->newFunctionWithName(stage == ShaderStage::VERTEX ? "xlatMtlMain1" : "xlatMtlMain2");
    if (!_mtlFunction) {
        appkit::systemLog("metal shader is ---------------");
        appkit::systemLog("%s", metalSource);
    }
    library->release();
}

ShaderModuleMTL::~ShaderModuleMTL()
{
    if (_mtlFunction) {
        _mtlFunction->release();
    }
}

} // namespace kite::backend
