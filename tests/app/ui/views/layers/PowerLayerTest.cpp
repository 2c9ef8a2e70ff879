/*
 * Renders the power layer on a drawing stage and inspects the recorded draws: primitive type,
 * vertex count, positions and uniforms. A test fills the channels and settings of the AppState
 * singleton, runs one or more frames and then picks out the trace draws. Since that state outlives
 * a test, the fixture resets the fields it works with before the layer is created and again after
 * it is released. The layer also writes back to the state, which is where cursor readings and the
 * erasing of faded traces are checked.
 */
#include "../../../../engine/2d/DrawingStage.h"
#include "../../../../support/KeptSearchPaths.h"

#include "platform/FileUtils.h"
#include "renderer/CustomCommand.h"
#include "state/AppState.h"
#include "ui/views/power/PowerLayer.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

using kite::test::DrawingStage;
using kite::test::Reflection;
using kite::test::UniformKind;

// Reads a whole resource file as text. A file that cannot be opened yields an empty string, not an
// error.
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
        // Reflections are looked up by the complete shader source. Each stage declares a single
        // uniform, which lets the tests take the first entry of a draw's uniform map as the matrix
        // or the colour.
        gpu.device->reflections[resource("shaders/PowerLayerShader.vsh")] =
            Reflection().attribute("a_position", 0).value("u_MVPMatrix", UniformKind::MAT4);
        gpu.device->reflections[resource("shaders/PowerLayerShader.fsh")] =
            Reflection().value("u_color", UniformKind::VEC4);
        files->addSearchPath(std::string(KITE_SOURCE_DIR) + "/res");
        reset();
        layer = PowerLayer::create();
        // The fixture's own reference keeps the layer alive without a parent; the destructor
        // releases it.
        layer->retain();
        layer->setContentSize(kite::Size(400, 200));
    }
    ~PowerLayerTest() override
    {
        layer->release();
        reset();
    }
    // Runs at both ends of a test. Empty time scales, a roll threshold of -1 and an inactive
    // preview give the plain persistence mode that a test then departs from.
    void reset()
    {
        state.liveChannel.clearLists();
        state.liveChannel.dirty = false;
        state.referenceChannel.clearReference();
        state.hardware.powerTimeScales.clear();
        state.cursors.cursorsOn = 0;
        state.commonSettings.traceStyle = TraceStyle::lines;
        state.powerCursors = {};
        state.hardware.rollThresholdIndex = -1;
        // The rolling test's figures rest on this count: 240 points span the width in 239 gaps.
        state.hardware.rollPointCount = 240;
        // At construction this writes back the value just read; at destruction it undoes a test's
        // own choice of time scale.
        state.powerSettings.timeScaleIndex = timeScaleBefore;
        state.powerPreview.active = false;
        state.powerPreview.startTimeScaleIndex = -1;
        state.powerPreview.newTimeScaleIndex = -1;
    }
    // One frame advances the fading by 0.1 s, then visits the layer to queue its commands and
    // renders them, which is what makes the draws available to inspect.
    void frame()
    {
        layer->update(0.1f);
        layer->visit(&renderer, kite::Mat4::IDENTITY, 0);
        render();
    }
    // Traces are drawn as line strips or points, so triangles are left out. The draws are returned
    // as copies, so a test can keep one frame's uniforms and compare them with a later frame's.
    std::vector<kite::test::TestDraw> traceDraws() const
    {
        std::vector<kite::test::TestDraw> traces;
        for (const auto& d : draws())
            if (d.primitiveType != kite::backend::PrimitiveType::TRIANGLE)
                traces.push_back(d);
        return traces;
    }

    // The x of vertex i of a draw's vertex buffer, in the layer's space.
    static float vertexX(const kite::test::TestDraw& draw, size_t i)
    {
        // Vertices are pairs of x and y floats. For vertex 99 the first 200 floats are read and
        // number 198 is its x.
        return contents<float>(draw.vertexBuffer, 2 * (i + 1))[2 * i];
    }
    // A point of the layer's space taken through the draw's matrix.
    static kite::Vec4 projected(const kite::test::TestDraw& draw, float x, float y)
    {
        kite::Mat4 matrix;
        const std::vector<uint8_t>& bytes = draw.vertexUniforms.begin()->second;
        // This expectation does not stop the function, so the copy below is limited to the smaller
        // size and stays within both buffers even when it fails.
        EXPECT_EQ(bytes.size(), sizeof matrix.m);
        std::memcpy(matrix.m, bytes.data(), std::min(bytes.size(), sizeof matrix.m));
        kite::Vec4 point(x, y, 0, 1);
        matrix.transformVector(&point);
        return point;
    }

    AppState& state = *AppState::getInstance();
    // Initialised before the constructor body runs its first reset, and declared after the state
    // reference it reads through.
    const int32_t timeScaleBefore = state.powerSettings.timeScaleIndex;
    kite::test::KeptSearchPaths keptPaths;
    kite::FileUtils* files = kite::FileUtils::getInstance();
    PowerLayer* layer = nullptr;
};

TEST_F(PowerLayerTest, OneCommandPerVisibleTraceLiveThenReference)
{
    ASSERT_NE(layer, nullptr);
    // The lengths sit on either side of the smoothing limit, and the levels differ so that the
    // cursor readings reveal which trace they came from.
    state.liveChannel.appendTrace(std::vector<float>(400, -20.0f));
    state.liveChannel.appendTrace(std::vector<float>(401, -10.0f));
    PowerChannel& reference = state.referenceChannel;
    reference.isValid = true;
    reference.settings.visible = 1;
    reference.timeScaleIndex = -1;
    // Three vertices as x and y pairs, so the reference is recognisable by its count of 3.
    reference.processedHistory = {{0, -30, 200, -30, 400, -30}};
    state.cursors.cursorsOn = 1;
    state.powerSettings.selectedChannel = 0;
    state.cursors.positions[0] = 0.5f;

    frame();
    const auto traces = traceDraws();
    ASSERT_EQ(traces.size(), 3u);
    // The 400 samples have 399 gaps, and 1597 is 4 x 399 + 1: four steps to a gap plus the end
    // point.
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
    // The cursor at 0.5 falls halfway along indices 0 to 400, which is sample 200.
    EXPECT_EQ(state.powerCursors.sample[0], 200);
    // -10 dBm is 30 dB above the foot of a 40 dB range, so 30 / 40 of 200 points.
    EXPECT_FLOAT_EQ(state.powerCursors.height[0], 150.0f) << "-10 dBm on the -40 ... 0 range 200 points high";

    state.commonSettings.traceStyle = TraceStyle::dots;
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
    // Both lists must lose the same entry to stay in step. The newest trace remains although 0.3 s
    // have passed, longer than the persistence of 0.2 s.
    EXPECT_EQ(state.liveChannel.processedHistory.size(), 1u);
    EXPECT_EQ(state.liveChannel.history.size(), 1u);
}

TEST_F(PowerLayerTest, ARollingTraceGrowsInFromTheRightEdge)
{
    state.hardware.powerTimeScales = {0.001f, 0.01f, 0.1f};
    state.hardware.rollThresholdIndex = 2;
    state.powerSettings.timeScaleIndex = 0;
    // Checked first, because the vertex positions below hold only in rolling mode.
    ASSERT_TRUE(state.isRollingPowerMode());
    state.liveChannel.appendRollingSamples(std::vector<float>(100, -20.0f));
    frame();
    auto traces = traceDraws();
    ASSERT_EQ(traces.size(), 1u);
    ASSERT_EQ(traces[0].count, 100u);
    // 100 of the 240 roll points: the right 99/239 of the 400-point width.
    EXPECT_FLOAT_EQ(vertexX(traces[0], 0), 140.0f * 400.0f / 239.0f);
    EXPECT_FLOAT_EQ(vertexX(traces[0], 99), 400.0f) << "the newest sample at the right edge";

    // This makes 400 samples in total; the oldest 160 drop out and the roll fills the width from x
    // 0.
    state.liveChannel.appendRollingSamples(std::vector<float>(300, -10.0f));
    frame();
    traces = traceDraws();
    ASSERT_EQ(traces.size(), 1u);
    ASSERT_EQ(traces[0].count, 240u) << "a full roll shows the newest 240 samples";
    EXPECT_FLOAT_EQ(vertexX(traces[0], 0), 0.0f);

    state.liveChannel.clearLists();
    // The lists were cleared just before, so this is a lone sample, and a line needs two points.
    state.liveChannel.appendRollingSamples({-20.0f});
    frame();
    EXPECT_TRUE(traceDraws().empty()) << "one sample draws nothing";
}

TEST_F(PowerLayerTest, APreviewOfTwiceTheTimeScaleShowsTheTraceAtHalfWidthAboutTheCentre)
{
    // The second scale is twice the first, so the same trace takes up half the width when
    // previewed at it.
    state.hardware.powerTimeScales = {0.001f, 0.002f};
    state.powerSettings.timeScaleIndex = 0;
    state.liveChannel.appendTrace(std::vector<float>(500, -20.0f));
    frame();
    const auto plain = traceDraws();
    ASSERT_EQ(plain.size(), 1u);

    state.powerPreview.startTimeScaleIndex = 0;
    state.powerPreview.newTimeScaleIndex = 1;
    // Equal trigger positions keep a sideways shift out of the preview, leaving the change of
    // scale alone.
    state.powerPreview.startTriggerPosition = 0.0f;
    state.powerPreview.newTriggerPosition = 0.0f;
    state.powerPreview.active = true;
    frame();
    const auto preview = traceDraws();
    ASSERT_EQ(preview.size(), 1u);
    // Halving about the centre at 200 gives 200 + (x - 200) / 2: 0 shows at 100, 200 stays, and
    // 400 shows at 300.
    for (const auto& [x, shown] : {std::pair{0.0f, 100.0f}, std::pair{200.0f, 200.0f}, std::pair{400.0f, 300.0f}}) {
        // The preview is looked for in the matrix: a point taken through the preview's must land
        // where the plain frame's puts the expected x, with the height unchanged.
        const kite::Vec4 a = projected(preview[0], x, 50.0f);
        const kite::Vec4 b = projected(plain[0], shown, 50.0f);
        EXPECT_NEAR(a.x, b.x, 1e-5f) << "x " << x << " shows at " << shown;
        EXPECT_NEAR(a.y, b.y, 1e-5f);
    }
}

} // namespace
