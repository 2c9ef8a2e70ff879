#include "../../../../engine/2d/DrawingStage.h"

#include "platform/FileUtils.h"
#include "renderer/CustomCommand.h"
#include "state/AppState.h"
#include "ui/views/PowerLayer.h"

#include <fstream>
#include <sstream>

namespace {

using kite::test::DrawingStage;
using kite::test::Reflection;
using kite::test::UniformKind;

std::string resource(const std::string& name)
{
    std::ifstream file(std::string(KITE_SOURCE_DIR) + "/res/" + name);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The layer reads the application's one state; each test starts from empty
// power channels in persistence mode and leaves them empty.
class PowerLayerTest : public DrawingStage {
protected:
    PowerLayerTest()
    {
        gpu.device->reflections[resource("shaders/PowerLayerShader.vsh")] =
            Reflection().attribute("a_position", 0).value("u_MVPMatrix", UniformKind::MAT4);
        gpu.device->reflections[resource("shaders/PowerLayerShader.fsh")] =
            Reflection().value("u_color", UniformKind::VEC4);
        files->addSearchPath(std::string(KITE_SOURCE_DIR) + "/res");
        reset();
        layer = PowerLayer::create();
        layer->retain();
        layer->setContentSize(kite::Size(400, 200));
    }
    ~PowerLayerTest() override
    {
        layer->release();
        reset();
        files->setSearchPaths(searchPaths);
    }
    void reset()
    {
        state.liveChannel.clearLists();
        state.liveChannel.dirty = false;
        state.referenceChannel.clearReference();
        state.hardware.powerTimeScales.clear();
        state.cursors.cursorsOn = 0;
        state.commonSettings.traceStyle = 0;
        state.powerCursors = {};
    }
    void frame()
    {
        layer->update(0.1f);
        layer->visit(&renderer, kite::Mat4::IDENTITY, 0);
        render();
    }
    std::vector<kite::test::TestDraw> traceDraws() const
    {
        std::vector<kite::test::TestDraw> traces;
        for (const auto& d : draws())
            if (d.primitiveType != kite::backend::PrimitiveType::TRIANGLE)
                traces.push_back(d);
        return traces;
    }

    AppState& state = *AppState::getInstance();
    kite::FileUtils* files = kite::FileUtils::getInstance();
    const std::vector<std::string> searchPaths = files->getSearchPaths();
    PowerLayer* layer = nullptr;
};

TEST_F(PowerLayerTest, OneCommandPerVisibleTraceLiveThenReference)
{
    ASSERT_NE(layer, nullptr);
    state.liveChannel.appendTrace(std::vector<float>(400, -20.0f));
    state.liveChannel.appendTrace(std::vector<float>(401, -10.0f));
    PowerChannel& reference = state.referenceChannel;
    reference.isValid = true;
    reference.settings.visible = 1;
    reference.timeScaleIndex = -1;
    reference.processedHistory = {{0, -30, 200, -30, 400, -30}};
    state.cursors.cursorsOn = 1;
    state.powerSettings.selectedChannel = 0;
    state.cursors.positions[0] = 0.5f;

    frame();
    const auto traces = traceDraws();
    ASSERT_EQ(traces.size(), 3u);
    EXPECT_EQ(traces[0].count, 1597u) << "a 400-sample trace is smoothed";
    EXPECT_EQ(traces[1].count, 401u) << "a 401-sample trace is drawn raw";
    EXPECT_EQ(traces[2].count, 3u) << "the reference comes last";
    for (const auto& t : traces)
        EXPECT_EQ(t.primitiveType, kite::backend::PrimitiveType::LINE_STRIP);
    EXPECT_EQ(layer->pooledCommands(), 3u);
    EXPECT_NE(traces[0].programState, traces[2].programState) << "live and reference use different commands";

    const auto& colour = traces[1].fragmentUniforms.begin()->second;
    float rgba[4];
    ASSERT_EQ(colour.size(), sizeof rgba);
    std::memcpy(rgba, colour.data(), sizeof rgba);
    EXPECT_EQ(rgba[1], 1.0f);
    EXPECT_EQ(rgba[3], 1.0f) << "the newest live trace at full opacity";

    EXPECT_EQ(state.powerCursors.count, 401) << "the cursors read the newest live trace";
    EXPECT_FLOAT_EQ(state.powerCursors.level[0], -10.0f);
    EXPECT_EQ(state.powerCursors.sample[0], 200);
    EXPECT_FLOAT_EQ(state.powerCursors.height[0], 150.0f) << "-10 dBm on the -40 ... 0 range 200 points high";

    state.commonSettings.traceStyle = 1;
    frame();
    const auto dots = traceDraws();
    ASSERT_FALSE(dots.empty());
    EXPECT_EQ(dots[0].primitiveType, kite::backend::PrimitiveType::POINT);
    EXPECT_LE(layer->pooledCommands(), 3u) << "the pool is reused from frame to frame";
}

TEST_F(PowerLayerTest, OlderTracesFadeAndAreErasedTheNewestStays)
{
    state.powerSettings.persistenceSeconds = 0.2f;
    state.liveChannel.appendTrace(std::vector<float>(500, -20.0f));
    state.liveChannel.appendTrace(std::vector<float>(500, -10.0f));
    frame(); // both drawn; the older loses 0.1 / 0.2
    EXPECT_EQ(traceDraws().size(), 2u);
    frame(); // the older drawn at 0.5, then reaches 0
    frame(); // faded: not drawn and erased
    EXPECT_EQ(traceDraws().size(), 1u);
    EXPECT_EQ(state.liveChannel.processedHistory.size(), 1u);
    EXPECT_EQ(state.liveChannel.history.size(), 1u);
}

} // namespace
