/*
 * Draws the power histories held in AppState. Each frame update() turns newly arrived live samples
 * into vertices and asks for a redraw when an older trace has to fade on; draw() then maps the
 * live and the reference traces to plot heights and queues one pooled command per trace. The
 * arithmetic lies in the power functions, while the layer adds the locks, the matrices and the
 * renderer commands. Both histories are touched only with PowerLocks held, and visit() puts the
 * scissor commands around whatever draw() queues.
 */
#include "ui/views/power/PowerLayer.h"

#include "2d/VertexAttributes.h"
#include "base/Director.h"
#include "base/Types.h"
#include "platform/GLView.h"
#include "records/StateLock.h"
#include "renderer/CustomCommand.h"
#include "renderer/Renderer.h"
#include "renderer/backend/ProgramState.h"
#include "state/AppState.h"
#include "ui/views/common/LayerFactory.h"
#include "ui/views/common/ShaderFiles.h"
#include "ui/views/cursors/CursorDrag.h"
#include "ui/views/power/PowerTrace.h"

#include <utility>

namespace {

// Horizontal divisions of the plot.
constexpr float divisions = 10.0f;

// Both locks of the power histories, in the state's lock order.
class PowerLocks {
public:
    // The constructor takes both mutexes and the destructor frees them, so the lock lasts for the
    // enclosing scope. Draw takes it once per channel, one after the other, and the helpers that
    // expect it held must not take it again.
    explicit PowerLocks(AppState& state) : state_(state)
    {
        // traceMutex always comes first here. Taking the two the other way round could deadlock
        // with a thread that follows the state's order.
        lockMutexPolling(state_.traceMutex);
        lockMutexPolling(state_.powerMutex);
    }
    ~PowerLocks()
    {
        state_.powerMutex.unlock();
        state_.traceMutex.unlock();
    }
    // A copy would unlock both mutexes a second time.
    PowerLocks(const PowerLocks&) = delete;
    PowerLocks& operator=(const PowerLocks&) = delete;

private:
    AppState& state_;
};

// Guards each lookup in the time scales: -1, an index equal to the size and any index into an
// empty table are refused, and the view then keeps scale 1 and shift 0.
bool validIndex(const std::vector<float>& scales, int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < scales.size();
}

// Components of 0 to 255 become 0 to 1. Alpha is not multiplied into them, which the
// non-premultiplied blend function of the pooled commands relies on.
kite::Color4F colourOf(const PowerChannelSettings& settings, float alpha)
{
    return {static_cast<float>(settings.color[0]) / 255.0f, static_cast<float>(settings.color[1]) / 255.0f,
            static_cast<float>(settings.color[2]) / 255.0f, alpha};
}

// Vertices with their levels turned into heights.
std::vector<float> mapped(std::vector<float> vertices, const power::LevelMapping& mapping)
{
    // Vertices are x, y pairs, so starting at 1 and stepping by 2 changes only the levels. The
    // vector is the function's own copy; the channel keeps its levels, which the cursors still
    // need.
    for (size_t i = 1; i < vertices.size(); i += 2)
        vertices[i] = mapping.y(vertices[i]);
    return vertices;
}

} // namespace

PowerLayer* PowerLayer::create() { return LayerFactory::make<PowerLayer>(); }

PowerLayer::PowerLayer() = default;

PowerLayer::~PowerLayer()
{
    unscheduleUpdate();
    // The pool holds the reference that newProgramState() returned for each command, and this is
    // where it is given back.
    for (const auto& command : commandPool_)
        command->getPipelineDescriptor().programState->release();
}

bool PowerLayer::init()
{
    if (!kite::Layer::init())
        return false;
    sinceTrace_ = 0.0f;
    sinceDrawn_ = 0.0f;
    // Missing shader files do not make init() fail; the two sources then stay empty.
    if (ShaderSources sources = loadShaderSources(powerShaderFiles.vertex, powerShaderFiles.fragment); sources.found) {
        vertexShaderSource_ = std::move(sources.vertex);
        fragmentShaderSource_ = std::move(sources.fragment);
        // Compiles and caches the program before the first frame.
        newProgramState()->release();
    }
    scheduleUpdate();
    return true;
}

// Each call makes a new object whose reference belongs to the caller: init() releases it at once,
// the pool keeps it until the destructor.
kite::backend::ProgramState* PowerLayer::newProgramState() const
{
    return new kite::backend::ProgramState(vertexShaderSource_, fragmentShaderSource_);
}

void PowerLayer::update(float dt)
{
    kite::Node::update(dt);
    AppState& state = *AppState::getInstance();
    bool fading = false;
    bool arrived = false;
    {
        PowerLocks locks(state);
        // Read before updateTraces(), which clears the flag through processTraces().
        arrived = state.liveChannel.dirty;
        updateTraces(state);
        // A single trace is the newest and keeps full alpha, so there is nothing to fade.
        fading = state.liveChannel.processedHistory.size() > 1;
    }
    sinceTrace_ = arrived ? 0.0f : sinceTrace_ + dt;
    // Time adds up over frames that are not drawn, and draw() sets it back to 0. The next fade
    // step thus covers the whole gap.
    sinceDrawn_ += dt;
    // Older traces fade with time in every drawn frame, until only the
    // newest is left. An arriving trace draws its own frame; between
    // traces the fade alone draws only once they are late, so that it
    // ends at a bounded rate after the last one.
    if (fading && isShownOnStage() &&
        power::fadeStepDue(sinceTrace_, sinceDrawn_, state.hardware.powerTracePeriodSeconds))
        kite::Director::setNeedsDraw();
}

// The caller holds PowerLocks. Only the live channel is processed here; the reference channel is
// drawn from the vertices it already has.
void PowerLayer::updateTraces(AppState& state)
{
    if (!state.liveChannel.dirty)
        return;
    power::processTraces(state.liveChannel, state.isRollingPowerMode(), state.hardware.rollPointCount,
                         getContentSize().width);
}

void PowerLayer::draw(kite::Renderer* renderer, const kite::Mat4& transform, uint32_t)
{
    // The pool is reused from its first command in every frame.
    commandCursor_ = 0;
    AppState& state = *AppState::getInstance();
    // Read once, so that both channels have the same style within a frame.
    dots_ = state.commonSettings.traceStyle == TraceStyle::dots;
    drawLiveChannel(renderer, transform, state);
    drawReferenceChannel(renderer, transform, state);
    // Cleared only after the live channel has taken its fade step from it; earlier, the step would
    // be 0 and no trace would fade.
    sinceDrawn_ = 0.0f;
}

// A vertex is translated first and then scaled, so that the plot's centre stays put when shift is
// 0. With a width of 400 and scale 2, x is (0.5 - 1) * 200 = -100: vertex 200 lands on (200 - 100)
// * 2 = 200 and vertex 100 on 0. The vertical scale is 1, so offsetY stays in points.
kite::Mat4 PowerLayer::modelView(const kite::Mat4& transform, View view, float offsetY) const
{
    const double half = getContentSize().width * 0.5;
    const auto x = static_cast<float>((1.0 / view.scale - 1.0) * half + view.shift);
    kite::Mat4 scale;
    kite::Mat4 translation;
    kite::Mat4::createScale(view.scale, 1.0f, 1.0f, &scale);
    kite::Mat4::createTranslation(x, offsetY, 0.0f, &translation);
    return transform * scale * translation;
}

// While a preview is active, the trace taken at the start scale is shown as it would look at the
// new one: from 0.002 to 0.004 the scale is 0.5 and the trace half as wide. Without a preview, or
// with an index out of range, the view is left unchanged.
PowerLayer::View PowerLayer::liveView(const AppState& state) const
{
    const std::vector<float>& ts = state.hardware.powerTimeScales;
    const PowerSettingsPreview& preview = state.powerPreview;
    View view;
    if (preview.active && validIndex(ts, preview.startTimeScaleIndex) && validIndex(ts, preview.newTimeScaleIndex)) {
        const float start = ts[static_cast<size_t>(preview.startTimeScaleIndex)];
        view.scale = start / ts[static_cast<size_t>(preview.newTimeScaleIndex)];
        // The shift is in points of the unscaled trace, since modelView() translates before it
        // scales. With a start scale of 0.002 and a width of 500, moving the trigger position from
        // 0.002 to 0 gives 0.002 * 500 / 0.02 = 50 points to the right.
        view.shift =
            (preview.startTriggerPosition - preview.newTriggerPosition) * getContentSize().width / (start * divisions);
    }
    return view;
}

// The reference keeps the time scale it was stored with, so it is stretched even without a
// preview: stored at 0.004 and viewed at 0.002 it gets scale 2. Only a preview shifts it, and a
// stored index out of range leaves it as it is.
PowerLayer::View PowerLayer::referenceView(const AppState& state) const
{
    const std::vector<float>& ts = state.hardware.powerTimeScales;
    const PowerSettingsPreview& preview = state.powerPreview;
    const int32_t stored = state.referenceChannel.timeScaleIndex;
    View view;
    if (!validIndex(ts, stored))
        return view;
    const float own = ts[static_cast<size_t>(stored)];
    if (preview.active) {
        if (validIndex(ts, preview.newTimeScaleIndex)) {
            view.scale = own / ts[static_cast<size_t>(preview.newTimeScaleIndex)];
            view.shift = (preview.startTriggerPosition - preview.newTriggerPosition) * getContentSize().width /
                         (own * divisions);
        }
    } else if (validIndex(ts, state.powerSettings.timeScaleIndex)) {
        view.scale = own / ts[static_cast<size_t>(state.powerSettings.timeScaleIndex)];
    }
    return view;
}

// The caller holds PowerLocks, as the number of traces is read from the live history.
float PowerLayer::fadeStep(const AppState& state) const
{
    return power::fadeStep(sinceDrawn_, state.powerSettings.persistenceSeconds,
                           state.liveChannel.processedHistory.size());
}

void PowerLayer::drawLiveChannel(kite::Renderer* renderer, const kite::Mat4& transform, AppState& state)
{
    // Held to the end of the method, because drawing a fading channel also erases traces from its
    // histories.
    PowerLocks locks(state);
    PowerChannel& live = state.liveChannel;
    const kite::Size size = getContentSize();
    const AmplitudeRange& range = state.hardware.powerRange;
    // This mapping includes the channel's offset and serves the matrix and the cursors;
    // drawChannel() maps the vertices themselves without it, or the offset would count twice.
    const power::LevelMapping mapping =
        power::levelMapping(size.height, range.minimum, range.maximum, live.settings.offset);
    const View view = liveView(state);
    const std::vector<float> source =
        drawChannel(renderer, modelView(transform, view, mapping.offsetY()), live, state.isRollingPowerMode(),
                    state.hardware.rollPointCount, fadeStep(state), true);
    // The cursors read the selected channel alone, 0 being the live one. If readCursors() finds
    // fewer than two vertices, the previous reading stays in the state.
    if (state.powerSettings.selectedChannel == 0 && state.cursors.cursorsOn) {
        const auto& p = state.cursors.positions;
        power::CursorReading reading;
        if (power::readCursors(reading, source, {p[CursorPairs::vertical], p[CursorPairs::vertical + 1]}, size.width,
                               view.scale, view.shift, mapping)) {
            state.powerCursors = {reading.level, reading.height, reading.sample, reading.count};
        }
    }
}

void PowerLayer::drawReferenceChannel(kite::Renderer* renderer, const kite::Mat4& transform, AppState& state)
{
    PowerLocks locks(state);
    PowerChannel& reference = state.referenceChannel;
    // A hidden or invalid reference also leaves the cursor reading as it was.
    if (!reference.settings.visible || !reference.isValid)
        return;
    const kite::Size size = getContentSize();
    const AmplitudeRange& range = state.hardware.powerRange;
    const power::LevelMapping mapping =
        power::levelMapping(size.height, range.minimum, range.maximum, reference.settings.offset);
    const View view = referenceView(state);
    // The style follows the scale the reference was stored with, not the live channel's mode. With
    // a threshold of 5, index 4 rolls and index 5 does not.
    const bool rolling = reference.timeScaleIndex < state.hardware.rollThresholdIndex;
    const std::vector<float> source = drawChannel(renderer, modelView(transform, view, mapping.offsetY()), reference,
                                                  rolling, reference.maxRollPointsNeeded, 0.0f, false);
    if (state.powerSettings.selectedChannel == 1 && state.cursors.cursorsOn) {
        const auto& p = state.cursors.positions;
        power::CursorReading reading;
        if (power::readCursors(reading, source, {p[CursorPairs::vertical], p[CursorPairs::vertical + 1]}, size.width,
                               view.scale, view.shift, mapping)) {
            state.powerCursors = {reading.level, reading.height, reading.sample, reading.count};
        }
    }
}

// The caller holds PowerLocks. The vertices returned carry levels rather than heights; they are
// the rolling trace or the newest of the history, and empty if there is none.
std::vector<float> PowerLayer::drawChannel(kite::Renderer* renderer, const kite::Mat4& modelView, PowerChannel& channel,
                                           bool rolling, int32_t rollPoints, float step, bool fading)
{
    const kite::Size size = getContentSize();
    const AppState& state = *AppState::getInstance();
    const AmplitudeRange& range = state.hardware.powerRange;
    // The matrix carries the channel's offset.
    const power::LevelMapping heights = power::levelMapping(size.height, range.minimum, range.maximum, 0.0f);
    if (rolling) {
        std::vector<float> vertices = power::rollingVertices(channel.processedRollingHistory, rollPoints, size.width);
        // Four floats are two points, the least that makes a line.
        if (vertices.size() >= 4)
            drawTrace(renderer, modelView, mapped(vertices, heights), colourOf(channel.settings, 1.0f));
        return vertices;
    }
    if (channel.processedHistory.empty())
        return {};
    // Copied before dropFaded() erases from the front of the history, which moves the traces that
    // remain.
    std::vector<float> newest = channel.processedHistory.back();
    if (fading) {
        // The draws refer to traces by their index in the history as it stands now, so the faded
        // ones may be dropped only after the loop.
        const power::Fade fade = power::fadeTraces(channel, step);
        for (const power::Draw& d : fade.draws)
            drawTrace(renderer, modelView, mapped(channel.processedHistory[d.trace], heights),
                      colourOf(channel.settings, d.alpha));
        power::dropFaded(channel, fade.faded);
    } else {
        // Traces without an alpha get 1; those present keep theirs, and nothing is faded or erased
        // in this branch.
        channel.alpha.resize(channel.processedHistory.size(), 1.0f);
        for (size_t i = 0; i < channel.processedHistory.size(); ++i) {
            if (channel.alpha[i] > 0.0f && channel.processedHistory[i].size() >= 4)
                drawTrace(renderer, modelView, mapped(channel.processedHistory[i], heights),
                          colourOf(channel.settings, channel.alpha[i]));
        }
    }
    return newest;
}

void PowerLayer::drawTrace(kite::Renderer* renderer, const kite::Mat4& modelView, std::vector<float> vertices,
                           const kite::Color4F& colour)
{
    // The renderer is given a plain pointer. Commands are held by unique_ptr, so those already
    // queued keep their address when the pool grows.
    kite::CustomCommand* command =
        commandCursor_ < commandPool_.size() ? commandPool_[commandCursor_].get() : addPooledCommand();
    ++commandCursor_;
    command->init(getGlobalZOrder());
    // Set on every use, since the style may have changed since this command was last drawn.
    command->setPrimitiveType(dots_ ? kite::backend::PrimitiveType::POINT : kite::backend::PrimitiveType::LINE_STRIP);
    fillTraceCommand(command, modelView, vertices.data(), vertices.size() / 2, colour);
    renderer->addCommand(command);
}

kite::CustomCommand* PowerLayer::addPooledCommand()
{
    auto command = std::make_unique<kite::CustomCommand>();
    kite::PipelineDescriptor& pipeline = command->getPipelineDescriptor();
    pipeline.programState = newProgramState();
    command->setDrawType(kite::CustomCommand::DrawType::ARRAY);
    command->setPrimitiveType(kite::backend::PrimitiveType::LINE_STRIP);
    command->init(getGlobalZOrder(), kite::BlendFunc::ALPHA_NON_PREMULTIPLIED);
    // One vertex is two floats, x and y, so the stride is 8 bytes.
    kite::setVertexAttributes(pipeline.vertexLayout, pipeline.programState,
                              {{"a_position", kite::backend::VertexFormat::FLOAT2, 0, false}}, 2 * sizeof(float));
    commandPool_.push_back(std::move(command));
    // The local pointer is empty after the move, so the command is reached through the pool.
    return commandPool_.back().get();
}

void PowerLayer::fillTraceCommand(kite::CustomCommand* command, const kite::Mat4& modelView, const float* vertices,
                                  size_t count, const kite::Color4F& colour)
{
    kite::PipelineDescriptor& pipeline = command->getPipelineDescriptor();
    kite::backend::ProgramState* state = pipeline.programState;
    kite::setVertexAttributes(pipeline.vertexLayout, state,
                              {{"a_position", kite::backend::VertexFormat::FLOAT2, 0, false}}, 2 * sizeof(float));
    // The buffer is set up for this count on every call, because a pooled command can serve a
    // trace of another length in the next frame.
    command->createVertexBuffer(2 * sizeof(float), count, kite::backend::BufferUsage::STATIC);
    command->updateVertexBuffer(vertices, count * 2 * sizeof(float));
    // The model view matrix already contains the node's transform, so only the projection is still
    // to be applied, on the left.
    const kite::Mat4 mvp =
        kite::Director::getInstance()->getMatrix(kite::MatrixStackType::MATRIX_STACK_PROJECTION) * modelView;
    state->setUniform(state->getUniformLocation("u_MVPMatrix"), mvp.m, sizeof mvp.m);
    const float rgba[4] = {colour.r, colour.g, colour.b, colour.a};
    state->setUniform(state->getUniformLocation("u_color"), rgba, sizeof rgba);
}

// The callbacks run when the renderer executes the queue, not here. All three groups are queued in
// the order begin, node, end, and the two callbacks share the layer's global z order, so that the
// clipping surrounds the traces.
void PowerLayer::visit(kite::Renderer* renderer, const kite::Mat4& parentTransform, uint32_t parentFlags)
{
    beginCommand_.init(getGlobalZOrder());
    beginCommand_.func = [this, renderer] { beginScissor(renderer); };
    renderer->addCommand(&beginCommand_);
    kite::Node::visit(renderer, parentTransform, parentFlags);
    endCommand_.init(getGlobalZOrder());
    endCommand_.func = [this, renderer] { endScissor(renderer); };
    renderer->addCommand(&endCommand_);
}

void PowerLayer::beginScissor(kite::Renderer* renderer)
{
    renderer->setScissorTest(true);
    const kite::Vec2& at = getPosition();
    const kite::Size size = getContentSize();
    // One point taller than the layer, so that a trace along the top edge shows.
    if (kite::GLView* view = kite::Director::getInstance()->getOpenGLView())
        view->setScissorInPoints(at.x, at.y, size.width, size.height + 1.0f);
}

// Without this the clipping would carry over to whatever is rendered next.
void PowerLayer::endScissor(kite::Renderer* renderer) { renderer->setScissorTest(false); }
