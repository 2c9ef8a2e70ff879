#pragma once

#include "2d/Layer.h"
#include "renderer/CallbackCommand.h"

#include <memory>
#include <string>
#include <vector>

namespace kite {
class CustomCommand;
struct Color4F;
namespace backend {
class ProgramState;
}
} // namespace kite
class AppState;
struct PowerChannel;

// The power view's traces, live and reference: new samples become vertices
// once per frame, and each visible trace is drawn by a command of its own
// from a pool kept across frames, with the power trace shader. The draw
// also leaves the levels under the power cursors in AppState. Everything
// drawn comes from AppState; the traces are clipped to the plot.
struct LayerFactory;

class PowerLayer : public kite::Layer {
public:
    // Autoreleased; null when initialisation fails.
    static PowerLayer* create();

    bool init() override;
    void update(float dt) override;
    void draw(kite::Renderer* renderer, const kite::Mat4& transform, uint32_t flags) override;
    void visit(kite::Renderer* renderer, const kite::Mat4& parentTransform, uint32_t parentFlags) override;

    // A program state of the power trace shader.
    kite::backend::ProgramState* newProgramState() const;
    size_t pooledCommands() const { return commandPool_.size(); }
    const kite::CustomCommand& pooledCommand(size_t i) const { return *commandPool_[i]; }

protected:
    friend struct LayerFactory;
    PowerLayer();
    ~PowerLayer() override;

private:
    // How the view stretches a channel's trace about the plot's centre.
    struct View {
        float scale = 1.0f;
        float shift = 0.0f;
    };

    void updateTraces(AppState& state);
    void drawLiveChannel(kite::Renderer* renderer, const kite::Mat4& transform, AppState& state);
    void drawReferenceChannel(kite::Renderer* renderer, const kite::Mat4& transform, AppState& state);
    // Draws the channel in its style and returns the vertices the cursors
    // read; fades and erases its traces when fading is set.
    std::vector<float> drawChannel(kite::Renderer* renderer, const kite::Mat4& modelView, PowerChannel& channel,
                                   bool rolling, int32_t rollPoints, float fadeStep, bool fading);
    void drawTrace(kite::Renderer* renderer, const kite::Mat4& modelView, std::vector<float> vertices,
                   const kite::Color4F& colour);
    kite::Mat4 modelView(const kite::Mat4& transform, View view, float offsetY) const;
    View liveView(const AppState& state) const;
    View referenceView(const AppState& state) const;
    float fadeStep(const AppState& state) const;

    kite::CustomCommand* addPooledCommand();
    void fillTraceCommand(kite::CustomCommand* command, const kite::Mat4& modelView, const float* vertices,
                          size_t count, const kite::Color4F& colour);
    void beginScissor(kite::Renderer* renderer);
    void endScissor(kite::Renderer* renderer);

    // Seconds since a trace last arrived and since the view last drew: the
    // fade moves on by the time between drawn frames.
    float sinceTrace_ = 0.0f;
    float sinceDrawn_ = 0.0f;
    size_t commandCursor_ = 0;
    bool dots_ = false;
    std::string vertexShaderSource_;
    std::string fragmentShaderSource_;
    std::vector<std::unique_ptr<kite::CustomCommand>> commandPool_;
    kite::CallbackCommand beginCommand_;
    kite::CallbackCommand endCommand_;
};
