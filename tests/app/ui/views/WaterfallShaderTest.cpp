/*
 * Builds the waterfall's shader pair through the engine's Metal backend and checks that both
 * stages have a function and that the expected uniforms and attributes are found, then that a
 * broken fragment stage is noticed. A separate test runs no shader: it fills heat map texels from
 * made-up counts, saves them as images and checks two of them.
 */
#include "../../../engine/renderer/metal/MetalFixture.h"
#include "../../../support/SourceResources.h"

#include "base/AutoreleasePool.h"
#include "renderer/backend/ProgramState.h"
#include "renderer/backend/metal/ProgramMTL.h"
#include "state/SpectrumBandData.h"
#include "ui/views/common/ColorMap.h"
#include "ui/views/spectrum/HeatMapTexels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace kite::test {

namespace {

// Registered while globals are initialised, so it is in place before the tests run; GoogleTest
// owns the object and deletes it.
[[maybe_unused]] ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new MetalEnvironment);

class WaterfallShaderTest : public MetalFixture {
protected:
    void TearDown() override
    {
        // Null in a test that never calls program(). The state and the pool's objects go before
        // the base class tears down.
        if (state)
            state->release();
        AutoreleasePoolStack::getInstance()->getCurrentPool()->clear();
        MetalFixture::TearDown();
    }

    // The returned program is reached through state and not retained here. Call this once per
    // test, as TearDown releases just the state stored last.
    backend::ProgramMTL* program(const std::string& vertex, const std::string& fragment)
    {
        state = new backend::ProgramState(vertex, fragment);
        return static_cast<backend::ProgramMTL*>(state->getProgram());
    }

    backend::ProgramState* state = nullptr;
};

TEST_F(WaterfallShaderTest, TranslatesAndCompilesWithTheUniformsTheSpectrumLayerSets)
{
    const std::string vertex = sourceResourceText("shaders/WaterfallShader.vsh");
    const std::string fragment = sourceResourceText("shaders/WaterfallShader.fsh");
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
    // The vertex stage is the real one, so the error is in the fragment stage alone. The program
    // object still exists, which is why the tests look at the stage's function.
    const std::string broken = "varying vec4 v_fragmentColor;\nvoid main() { gl_FragColor = undeclared; }\n";
    backend::ProgramMTL* heatMap = program(sourceResourceText("shaders/WaterfallShader.vsh"), broken);
    ASSERT_NE(heatMap, nullptr);
    EXPECT_EQ(heatMap->getFragmentShader()->getMTLFunction(), nullptr);
}

// The texels the shader draws, for a look: 255 sweeps of a 2.4 GHz band
// with three busy channels over the noise, highest level at the top.
TEST_F(WaterfallShaderTest, HeatMapTexelsOfASweptBandSavedForALook)
{
    constexpr int32_t columns = 256;
    constexpr int32_t rows = 256;
    SpectrumBandData band(columns);
    band.heatMapColumns = columns;
    band.heatMapRows = rows;
    band.heatMapCounts.assign(columns * rows, 0);
    std::mt19937 random(5);
    std::normal_distribution<float> noise(0.0f, 3.0f);
    for (int sweep = 0; sweep < 255; ++sweep) {
        for (int32_t x = 0; x < columns; ++x) {
            float level = -88.0f + noise(random);
            // Busy in two sweeps of three. A channel falls from -45 at its centre to -45 - 0.05 x
            // 361 = -63.05 at 19 columns off, before noise, and max keeps the background where
            // that is higher.
            for (int32_t centre : {40, 120, 200})
                if (std::abs(x - centre) < 20 && sweep % 3 != 0)
                    level = std::max(level,
                                     -45.0f - 0.05f * static_cast<float>((x - centre) * (x - centre)) + noise(random));
            // -90 maps to row 0 and -10 to row 255; -45 gives 45 x 255 / 80, row 143. The clamp
            // keeps outlying noise inside the counts.
            const int32_t row = std::clamp(static_cast<int32_t>((level + 90.0f) * (rows - 1) / 80.0f), 0, rows - 1);
            ++band.heatMapCounts[static_cast<size_t>(row * columns + x)];
        }
    }
    auto texels = std::make_unique<HeatMapTexels>();
    ASSERT_EQ(texels->fill(band, ColorMap::RAINBOW), HeatMapTexels::Outcome::Filled);
    for (const auto& [name, buffer] :
         {std::pair{"heatmap_filled", texels->bufferA()}, std::pair{"heatmap_density", texels->bufferB()}}) {
        std::vector<unsigned char> image(static_cast<size_t>(4 * columns * rows));
        // Row 0 holds the lowest levels but the image starts at its top, so row 0 is copied to
        // image row 255.
        for (int32_t row = 0; row < rows; ++row)
            std::memcpy(&image[static_cast<size_t>(4 * columns * (rows - 1 - row))], buffer + 4 * columns * row,
                        4 * columns);
        savePNG(name, image.data(), columns, rows);
    }
    // A busy channel's centre reaches about -45 dBm: its cumulative count
    // saturates near the noise and thins out above.
    const uint8_t* lowNoise = texels->bufferA() + 4 * (10 * columns + 120);
    EXPECT_EQ(lowNoise[3], 85);
    // Row 250 stands for about -11.6, some 33 dB above the channel's centre where the noise
    // deviates by 3, so no sweep reaches it.
    const uint8_t* aboveEverything = texels->bufferA() + 4 * (250 * columns + 120);
    EXPECT_EQ(aboveEverything[3], 0);
}

} // namespace

} // namespace kite::test
