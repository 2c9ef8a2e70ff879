#include "../../../engine/renderer/metal/MetalFixture.h"

#include "base/AutoreleasePool.h"
#include "renderer/backend/ProgramState.h"
#include "renderer/backend/metal/ProgramMTL.h"

#include <fstream>
#include <sstream>
#include <string>

namespace kite::test {

namespace {

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new MetalEnvironment);

std::string resource(const std::string& name)
{
    std::ifstream file(std::string(KITE_SOURCE_DIR) + "/res/" + name);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class WaterfallShaderTest : public MetalFixture {
protected:
    void TearDown() override
    {
        if (state)
            state->release();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        MetalFixture::TearDown();
    }

    backend::ProgramMTL* program(const std::string& vertex, const std::string& fragment)
    {
        state = new backend::ProgramState(vertex, fragment);
        return static_cast<backend::ProgramMTL*>(state->getProgram());
    }

    backend::ProgramState* state = nullptr;
};

TEST_F(WaterfallShaderTest, TranslatesAndCompilesWithTheUniformsTheSpectrumLayerSets)
{
    const std::string vertex = resource("shaders/WaterfallShader.vsh");
    const std::string fragment = resource("shaders/WaterfallShader.fsh");
    ASSERT_FALSE(vertex.empty());
    ASSERT_FALSE(fragment.empty());
    backend::ProgramMTL* heatMap = program(vertex, fragment);
    ASSERT_NE(heatMap, nullptr);
    EXPECT_NE(heatMap->getVertexShader()->getMTLFunction(), nullptr);
    EXPECT_NE(heatMap->getFragmentShader()->getMTLFunction(), nullptr);
    for (const char* name : {"u_MVPMatrix", "u_texture", "textureSize"})
        EXPECT_GE(state->getUniformLocation(name).location, 0) << name;
    const backend::AttributeBindInfoMap attributes = heatMap->getActiveAttributes();
    for (const char* name : {"a_position", "a_texCoord", "a_color"})
        EXPECT_TRUE(attributes.count(name)) << "a sprite's vertices feed " << name;
}

// The check judges: a fragment stage that does not parse has no function.
TEST_F(WaterfallShaderTest, AFragmentStageThatDoesNotParseHasNoFunction)
{
    const std::string broken = "varying vec4 v_fragmentColor;\nvoid main() { gl_FragColor = undeclared; }\n";
    backend::ProgramMTL* heatMap = program(resource("shaders/WaterfallShader.vsh"), broken);
    ASSERT_NE(heatMap, nullptr);
    EXPECT_EQ(heatMap->getFragmentShader()->getMTLFunction(), nullptr);
}

} // namespace

} // namespace kite::test
