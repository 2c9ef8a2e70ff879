#pragma once

#include "2d/TransitionScene.h"
#include "base/Types.h"

namespace kite {

// The screen fades to a colour, the scenes swap under it, and the colour
// fades away.
class TransitionFade : public TransitionScene {
public:
    // The tag of the colour layer while the transition runs.
    static constexpr int kFadeLayerTag = static_cast<int>(0xFADEFADEu);

    // In black.
    static TransitionFade* create(float duration, Scene* scene);
    static TransitionFade* create(float duration, Scene* scene, const Color3B& color);
    bool initWithDuration(float duration, Scene* scene);
    bool initWithDuration(float duration, Scene* scene, const Color3B& color);

    void onEnter() override;
    void onExit() override;

protected:
    Color4B _color;
};

// The out scene, captured once, fades away over the captured in scene.
// When a capture texture cannot be made the scenes switch at once.
class TransitionCrossFade : public TransitionScene {
public:
    static TransitionCrossFade* create(float duration, Scene* scene);

    void onEnter() override;
    void onExit() override;
    // Only the children, the captures, are drawn.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using TransitionScene::draw;
};

} // namespace kite
