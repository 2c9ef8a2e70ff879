#pragma once

#include "2d/Layer.h"

// A view layer that fades its parts by the frame's time step: while it is
// on stage its update runs every frame and keeps the last step.
class FrameTimedLayer : public kite::Layer {
public:
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

protected:
    FrameTimedLayer() = default;
    ~FrameTimedLayer() override = default;

    float lastDeltaTime_ = 0.0f;
};
