/*
 * Checks how GLSL sources become Metal shader modules, programs and pipelines, and what reflection
 * reports about their uniforms and attributes. Sources go in through the device, by way of
 * module() for one stage or newProgram() for a pair, and the tests read the resulting tables.
 * Failure is tested at two separate steps: a source that does not translate leaves the uniform
 * table empty, while one that translates but does not compile keeps its reflection and lacks the
 * Metal function. The objects made are kept in one list and released at teardown.
 */
#include "MetalFixture.h"

#include "renderer/backend/BuiltinShaders.h"
#include "renderer/backend/ProgramState.h"
#include "renderer/backend/RenderPipeline.h"
#include "renderer/backend/metal/ProgramMTL.h"
#include "renderer/backend/metal/RenderPipelineMTL.h"
#include "renderer/backend/metal/ShaderModuleMTL.h"

#include "metal/Library.h"

#include <string>

namespace kite::test {

namespace {

using namespace kite::backend;

// Shaders made straight from the device, so that no cache keeps them
// beyond the test.
class ShaderModuleTest : public MetalFixture {
protected:
    void TearDown() override
    {
        for (Ref* object : held) {
            object->release();
        }
        MetalFixture::TearDown();
    }

    // Gives a module even when its source is bad, so callers check getMTLFunction() for success.
    // The list owns the reference; callers must not release the pointer.
    ShaderModuleMTL* module(ShaderStage stage, const char* source)
    {
        auto* made = static_cast<ShaderModuleMTL*>(device->newShaderModule(stage, source));
        held.push_back(made);
        return made;
    }

    std::vector<Ref*> held;
};

// Every failing compilation while it lives, whatever the test's outcome.
class FailingCompilation {
public:
    // Sets a switch that lives outside this object, so the destructor has to turn it back or later
    // compilations would fail too.
    FailingCompilation() { ::mtl::testing::setFailLibraryCompilation(true); }
    ~FailingCompilation() { ::mtl::testing::setFailLibraryCompilation(false); }
    // A copy's destructor would end the failing while the first object still lives.
    FailingCompilation(const FailingCompilation&) = delete;
    FailingCompilation& operator=(const FailingCompilation&) = delete;
};

constexpr const char* kMatrixAndFloat = R"(
attribute vec4 a_position;
uniform mat4 u_MVPMatrix;
uniform float u_alpha;
void main()
{
    gl_Position = u_MVPMatrix * a_position * u_alpha;
}
)";

// Shares u_tint with the fragment source below and writes the two varyings that one reads, so the
// two also serve as one program.
constexpr const char* kVectorAndArrayVertex = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
uniform mat4 u_MVPMatrix;
uniform float u_weights[3];
uniform vec3 u_tint;
varying vec2 v_texCoord;
varying vec3 v_tint;
void main()
{
    gl_Position = u_MVPMatrix * a_position * (u_weights[0] + u_weights[1] + u_weights[2]);
    v_texCoord = a_texCoord;
    v_tint = u_tint;
}
)";

constexpr const char* kTintFragment = R"(
precision mediump float;
uniform float u_level;
uniform vec3 u_tint;
uniform sampler2D u_mask;
uniform sampler2D u_texture;
varying vec2 v_texCoord;
varying vec3 v_tint;
void main()
{
    vec4 texel = texture2D(u_texture, v_texCoord) * texture2D(u_mask, v_texCoord).a;
    gl_FragColor = vec4(texel.rgb * u_tint * v_tint * u_level, texel.a);
}
)";

TEST_F(ShaderModuleTest, EveryBuiltinProgramTranslatesCompilesReflectsAndLinks)
{
    ::testing::internal::CaptureStderr();
    for (const BuiltinProgramSources& sources : builtinPrograms) {
        SCOPED_TRACE("built-in program " + std::to_string(static_cast<uint32_t>(sources.program)));
        auto* program = static_cast<ProgramMTL*>(device->newProgram(sources.vertexShader, sources.fragmentShader));
        ASSERT_NE(program, nullptr);
        // Listed before the next assertions, because a failed ASSERT leaves the test at once and
        // TearDown must still find the program.
        held.push_back(program);
        ASSERT_NE(program->getVertexShader(), nullptr);
        ASSERT_NE(program->getFragmentShader(), nullptr);
        EXPECT_NE(program->getVertexShader()->getMTLFunction(), nullptr);
        EXPECT_NE(program->getFragmentShader()->getMTLFunction(), nullptr);
        const AttributeBindInfoMap attributes = program->getActiveAttributes();
        ASSERT_EQ(attributes.count("a_position"), 1U);
        EXPECT_GE(attributes.at("a_position").location, 0);
        // Every built-in vertex stage places its geometry by the matrix.
        const UniformLocation matrix = program->getUniformLocation("u_MVPMatrix");
        EXPECT_EQ(matrix.shaderStage, ShaderStage::VERTEX);
        EXPECT_GE(matrix.location, 0);
        // The max location is one past the highest, so it must exceed the matrix's own.
        EXPECT_GT(program->getMaxVertexLocation(), matrix.location);
        // A mat4 is 16 floats of 4 bytes.
        EXPECT_EQ(program->getVertexUniformInfos().at("u_MVPMatrix").size, 64U);

        // The two stages link: their varyings agree.
        auto* state = new ProgramState(sources.vertexShader, sources.fragmentShader);
        held.push_back(state);
        RenderPipelineDescriptor descriptor;
        descriptor.programState = state;
        auto* pipeline = static_cast<RenderPipelineMTL*>(device->newRenderPipeline(descriptor));
        held.push_back(pipeline);
        EXPECT_NE(pipeline->getMTLRenderPipelineState(), nullptr);
    }
    // Covers the whole loop: a message printed for one program is enough to fail the test.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "no built-in reports a failure";
}

TEST_F(ShaderModuleTest, MatrixAndFloatTakeTheirOffsetsAndSizes)
{
    ShaderModuleMTL* vertex = module(ShaderStage::VERTEX, kMatrixAndFloat);
    ASSERT_NE(vertex->getMTLFunction(), nullptr);
    // The matrix fills bytes 0 to 63 and the float 64 to 67; the block is then rounded up to a
    // multiple of the matrix's 16-byte alignment, giving 80.
    EXPECT_EQ(vertex->getUniformBlockSize(), 80);
    const UniformInfo& matrix = vertex->getUniforms().at("u_MVPMatrix");
    const UniformInfo& alpha = vertex->getUniforms().at("u_alpha");
    EXPECT_EQ(matrix.location, 0);
    EXPECT_EQ(alpha.location, 64);
    EXPECT_EQ(matrix.size, 64U);
    // A size is the distance to the next uniform or to the block's end, here 80 - 64 = 16, not the
    // 4 bytes of the float itself.
    EXPECT_EQ(alpha.size, 16U) << "the size runs to the block's end";
    EXPECT_EQ(matrix.count, 1);
    EXPECT_EQ(alpha.count, 1);
    EXPECT_TRUE(matrix.isMatrix);
    EXPECT_FALSE(alpha.isMatrix);
    // One past the last uniform's start, 64 + 1, not past its last byte.
    EXPECT_EQ(vertex->getMaxLocation(), 65);
}

TEST_F(ShaderModuleTest, VectorsArraysAndSamplersAreReflected)
{
    ShaderModuleMTL* vertex = module(ShaderStage::VERTEX, kVectorAndArrayVertex);
    ShaderModuleMTL* fragment = module(ShaderStage::FRAGMENT, kTintFragment);
    ASSERT_NE(vertex->getMTLFunction(), nullptr);
    ASSERT_NE(fragment->getMTLFunction(), nullptr);

    const UniformInfo& weights = vertex->getUniforms().at("u_weights");
    EXPECT_EQ(weights.count, 3);
    EXPECT_EQ(weights.location, 64);
    EXPECT_FALSE(weights.needConvert);
    const UniformInfo& tint = vertex->getUniforms().at("u_tint");
    EXPECT_TRUE(tint.needConvert) << "three components are widened to four on upload";
    EXPECT_EQ(tint.count, 1);
    EXPECT_FALSE(tint.isMatrix);
    // Compared with the gap to the next uniform rather than with a fixed number, so the array's
    // padding is left open.
    EXPECT_EQ(weights.size, static_cast<uint32_t>(tint.location - weights.location));
    EXPECT_FALSE(vertex->getUniforms().at("u_MVPMatrix").needConvert);
    EXPECT_EQ(vertex->getAttributeInfo().size(), 2U);
    EXPECT_EQ(vertex->getAttributeInfo().at("a_texCoord").attributeName, "a_texCoord");

    // Samplers sit in the same table at their texture index, taking no
    // bytes and leaving the max location to the values.
    const UniformInfo& mask = fragment->getUniforms().at("u_mask");
    const UniformInfo& texture = fragment->getUniforms().at("u_texture");
    EXPECT_EQ(mask.location, 0);
    EXPECT_EQ(texture.location, 1);
    EXPECT_EQ(mask.size, 0U);
    EXPECT_EQ(texture.size, 0U);
    EXPECT_EQ(texture.type, 0U);
    EXPECT_FALSE(texture.isMatrix);
    EXPECT_FALSE(texture.needConvert);
    // The float u_level takes offset 0, and a three-component vector is aligned to 16 bytes, so
    // u_tint starts at 16.
    EXPECT_EQ(fragment->getUniforms().at("u_tint").location, 16);
    EXPECT_EQ(fragment->getMaxLocation(), 17);
}

TEST_F(ShaderModuleTest, NameInBothStagesGivesBothLocations)
{
    auto* program = static_cast<ProgramMTL*>(device->newProgram(kVectorAndArrayVertex, kTintFragment));
    held.push_back(program);
    const UniformLocation tint = program->getUniformLocation("u_tint");
    EXPECT_EQ(tint.shaderStage, ShaderStage::VERTEX_AND_FRAGMENT);
    // One result carries two offsets: location for the fragment stage and vertexLocation for the
    // vertex stage. They differ, so a value written at one offset for both stages would land on
    // the wrong bytes in one of them.
    EXPECT_EQ(tint.location, program->getFragmentUniformInfos().at("u_tint").location);
    EXPECT_EQ(tint.vertexLocation, program->getVertexUniformInfos().at("u_tint").location);
    EXPECT_NE(tint.location, tint.vertexLocation);
    const UniformLocation level = program->getUniformLocation("u_level");
    EXPECT_EQ(level.shaderStage, ShaderStage::FRAGMENT);
    EXPECT_EQ(level.location, 0);
    const UniformLocation missing = program->getUniformLocation("u_missing");
    // An unknown name still reports VERTEX as its stage, so the location of -1 is what tells that
    // it is missing.
    EXPECT_EQ(missing.location, -1);
    EXPECT_EQ(missing.shaderStage, ShaderStage::VERTEX);
}

TEST_F(ShaderModuleTest, SourceThatDoesNotTranslateLogsItAndHasNoFunction)
{
    const char* source = "void main() { this is not a shader }";
    ::testing::internal::CaptureStderr();
    ShaderModuleMTL* broken = module(ShaderStage::FRAGMENT, source);
    const std::string log = ::testing::internal::GetCapturedStderr();
    // The stage, the size and the translator's reason; never the source.
    EXPECT_EQ(log.rfind("Can not translate a GLSL fragment shader of 36 bytes: ERROR", 0), 0u) << log;
    EXPECT_EQ(log.find(source), std::string::npos) << log;
    EXPECT_EQ(broken->getMTLFunction(), nullptr);
    EXPECT_TRUE(broken->getUniforms().empty());
    EXPECT_EQ(broken->getUniformBlockSize(), 0);
    EXPECT_EQ(broken->getMaxLocation(), -1);
}

TEST_F(ShaderModuleTest, ReflectionAnswersWhenCompilationFails)
{
    ShaderModuleMTL* vertex = nullptr;
    std::string log;
    {
        // The switch is off again at the closing brace, before the expectations run; the results
        // are declared outside the block so that they outlive it.
        FailingCompilation failing;
        ::testing::internal::CaptureStderr();
        vertex = module(ShaderStage::VERTEX, kMatrixAndFloat);
        log = ::testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(vertex->getMTLFunction(), nullptr);
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the log begins with this text.
    EXPECT_EQ(log.rfind("Can not compile metal shader: ", 0), 0U) << log;
    EXPECT_NE(log.find("xlatMtlMain1"), std::string::npos) << "the Metal source follows the error";
    // The same numbers as after a successful compilation: reflection rests on the translation, not
    // on the compiled Metal library.
    EXPECT_EQ(vertex->getUniformBlockSize(), 80);
    EXPECT_EQ(vertex->getUniforms().at("u_alpha").location, 64);
    EXPECT_EQ(vertex->getMaxLocation(), 65);
    EXPECT_EQ(vertex->getAttributeInfo().count("a_position"), 1U);
}

} // namespace

} // namespace kite::test
