/*
 * Runs small shader sources through the glslopt translator and checks both what it reports and the
 * text it writes. Each source goes in through optimize, which gives a shader handle; uniforms,
 * textures, inputs, the translated text and the log are then read from that handle. A shader is
 * deleted before the context it was made with. Uniform locations are byte offsets, while texture
 * and input locations are running numbers.
 */
#include "glslopt/Translator.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Owns a context and one translated shader for a test.
class Translation {
public:
    Translation(glslopt::ShaderType type, const char* source)
        : _context(glslopt::initialize(glslopt::Target::Metal)), _shader(glslopt::optimize(_context, type, source, 0))
    {}
    ~Translation()
    {
        glslopt::shaderDelete(_shader);
        glslopt::cleanup(_context);
    }
    // A copy would delete the same shader and context a second time.
    Translation(const Translation&) = delete;
    Translation& operator=(const Translation&) = delete;

    glslopt::Shader* shader() const { return _shader; }
    std::string output() const
    {
        // A source that fails to translate has null output, and a std::string must not be built
        // from null.
        const char* text = glslopt::getOutput(_shader);
        return text ? text : "";
    }

private:
    // Has to stay declared before _shader: members are initialised in declaration order, and
    // _shader is made from _context.
    glslopt::Context* _context;
    glslopt::Shader* _shader;
};

constexpr const char* kMatrixAndFloat = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
uniform mat4 u_MVPMatrix;
uniform float u_alpha;
varying vec2 v_texCoord;
void main()
{
    gl_Position = u_MVPMatrix * a_position * u_alpha;
    v_texCoord = a_texCoord;
}
)";

TEST(Translator, UniformOffsetsFollowTheHostPacking)
{
    Translation translation(glslopt::ShaderType::Vertex, kMatrixAndFloat);
    ASSERT_NE(translation.shader(), nullptr);
    glslopt::Shader* shader = translation.shader();
    ASSERT_EQ(glslopt::shaderGetUniformCount(shader), 2);
    // The matrix fills bytes 0 to 63 and the float 64 to 67; those 68 bytes are rounded up to 80,
    // a multiple of the matrix's 16-byte alignment.
    EXPECT_EQ(glslopt::shaderGetUniformTotalSize(shader), 80);
    const glslopt::VariableDesc matrix = glslopt::shaderGetUniformDesc(shader, 0);
    EXPECT_STREQ(matrix.name, "u_MVPMatrix");
    EXPECT_EQ(matrix.location, 0);
    EXPECT_EQ(matrix.vectorSize, 4);
    EXPECT_EQ(matrix.matrixSize, 4);
    const glslopt::VariableDesc alpha = glslopt::shaderGetUniformDesc(shader, 1);
    EXPECT_EQ(alpha.location, 64);
    EXPECT_EQ(alpha.matrixSize, 1);
    EXPECT_EQ(alpha.arraySize, 0);
}

TEST(Translator, LayoutTable)
{
    struct Case {
        const char* declarations;
        int offsets[3];
        int total;
    };
    // Each uniform starts at a multiple of its own alignment, and the total is rounded up to the
    // largest one. In the first row b moves from 4 to 8, c ends at 20 and the total is 24. A vec3
    // takes 16 bytes, so in the second row c starts at 32, not 28. In the third, a takes 12 bytes
    // and b starts at 16; mat3 is three 16-byte columns, so 32 + 48 = 80.
    const Case cases[] = {
        {"uniform float a; uniform vec2 b; uniform float c;", {0, 8, 16}, 24},
        {"uniform float a; uniform vec3 b; uniform float c;", {0, 16, 32}, 48},
        {"uniform float a[3]; uniform vec2 b[2]; uniform mat3 c;", {0, 16, 32}, 80},
        {"uniform int a; uniform mat2 b; uniform vec4 c;", {0, 8, 32}, 48},
    };
    for (const Case& c : cases) {
        // main reads only a, yet b and c must still be reported and keep their places.
        const std::string source =
            std::string(c.declarations) + "\nvoid main() { gl_Position = vec4(a, 0.0, 0.0, 1.0); }";
        std::string patched = source;
        // Every case's first uniform is a scalar or a scalar array.
        if (patched.find("float a[3]") != std::string::npos) {
            // A constructor takes no whole array, so its first element is passed instead.
            patched.replace(patched.find("vec4(a,"), 7, "vec4(a[0],");
        } else if (patched.find("int a") != std::string::npos) {
            patched.replace(patched.find("vec4(a,"), 7, "vec4(float(a),");
        }
        Translation translation(glslopt::ShaderType::Vertex, patched.c_str());
        ASSERT_NE(translation.shader(), nullptr) << c.declarations;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(glslopt::shaderGetUniformDesc(translation.shader(), i).location, c.offsets[i])
                << c.declarations << " uniform " << i;
        }
        EXPECT_EQ(glslopt::shaderGetUniformTotalSize(translation.shader()), c.total) << c.declarations;
    }
}

TEST(Translator, InputsAndTexturesAreNumberedInDeclarationOrder)
{
    const char* fragment = R"(
#ifdef GL_ES
precision lowp float;
#endif
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
uniform sampler2D u_texture1;
void main()
{
    gl_FragColor = v_fragmentColor * texture2D(u_texture, v_texCoord) * texture2D(u_texture1, v_texCoord).r;
}
)";
    Translation translation(glslopt::ShaderType::Fragment, fragment);
    ASSERT_NE(translation.shader(), nullptr);
    ASSERT_EQ(glslopt::shaderGetTextureCount(translation.shader()), 2);
    const glslopt::VariableDesc second = glslopt::shaderGetTextureDesc(translation.shader(), 1);
    EXPECT_STREQ(second.name, "u_texture1");
    EXPECT_EQ(second.location, 1);
    EXPECT_EQ(second.type, glslopt::BasicType::Tex2D);
    // Samplers are counted as textures and take no room among the uniforms.
    EXPECT_EQ(glslopt::shaderGetUniformCount(translation.shader()), 0);
    EXPECT_EQ(glslopt::shaderGetUniformTotalSize(translation.shader()), 0);
    const std::string output = translation.output();
    EXPECT_NE(output.find("layout(binding = 1) uniform sampler2D u_texture1;"), std::string::npos) << output;
    EXPECT_NE(output.find("void xlatMtlMain2()"), std::string::npos) << output;
    EXPECT_EQ(output.find("texture2D"), std::string::npos) << output;
    EXPECT_EQ(output.find("gl_FragColor"), std::string::npos) << output;

    Translation vertex(glslopt::ShaderType::Vertex, kMatrixAndFloat);
    const glslopt::VariableDesc texCoord = glslopt::shaderGetInputDesc(vertex.shader(), 1);
    EXPECT_STREQ(texCoord.name, "a_texCoord");
    EXPECT_EQ(texCoord.location, 1);
    EXPECT_EQ(texCoord.vectorSize, 2);
    const std::string vertexOutput = vertex.output();
    EXPECT_NE(vertexOutput.find("layout(location = 1) in vec2 a_texCoord;"), std::string::npos) << vertexOutput;
    EXPECT_NE(vertexOutput.find("binding = 17) readonly buffer xlatMtlShaderUniform1"), std::string::npos)
        << vertexOutput;
    // The same 64 that shaderGetUniformDesc reports for u_alpha: bytes packed by the reported
    // offsets must land where the shader reads them.
    EXPECT_NE(vertexOutput.find("layout(offset = 64) float u_alpha;"), std::string::npos) << vertexOutput;
}

// A source that does not parse gives a shader without output whose log says
// why, as one that parses but cannot be translated does.
TEST(Translator, SourcesThatDoNotParseGiveNoOutputAndTheirReason)
{
    glslopt::Context* context = glslopt::initialize(glslopt::Target::Metal);
    const std::pair<const char*, const char*> cases[] = {
        {"void main() { gl_Position = undeclared; }", "undeclared"},
        {"this is not glsl", "ERROR"},
        {"\x7f\x01\xfe\xff", "ERROR"},
        {"struct S { float f; }; uniform S s; void main() { gl_Position = vec4(s.f); }", "cannot be translated"},
    };
    for (const auto& [source, reason] : cases) {
        SCOPED_TRACE(source);
        glslopt::Shader* shader = glslopt::optimize(context, glslopt::ShaderType::Vertex, source, 0);
        // A failed source still gives a shader, since the log is read from it, and that shader has
        // to be deleted too.
        ASSERT_NE(shader, nullptr);
        EXPECT_EQ(glslopt::getOutput(shader), nullptr);
        EXPECT_NE(std::string(glslopt::getLog(shader)).find(reason), std::string::npos) << glslopt::getLog(shader);
        glslopt::shaderDelete(shader);
    }
    // A null source gives no shader at all, so there is nothing to delete here.
    EXPECT_EQ(glslopt::optimize(context, glslopt::ShaderType::Vertex, nullptr, 0), nullptr);
    glslopt::cleanup(context);
}

} // namespace
