#pragma once

#include "2d/TransitionScene.h"

namespace kite {

// The flip transitions: during the first half the out scene turns away
// (through an orbiting camera) while the in scene waits hidden; in the
// second half the in scene turns in. The orientation chooses the way.
class TransitionFlipScene : public TransitionSceneOriented {
public:
    void onEnter() override;

protected:
    struct Style {
        // The orientation for which the in scene starts at 270 degrees and
        // both turn by +90; the other turns by -90 from 90.
        Orientation turningUp;
        float inAngleX;
        float outAngleX;
        // The zooming kinds shrink the out scene and grow the in scene.
        bool zoom;
        // The angular zoom shows the in scene once more before finishing.
        bool showAgain;
    };
    virtual Style style() const = 0;

    template <typename T>
    static T* createFlip(float duration, Scene* scene, Orientation orientation)
    {
        return createTransition<T>(
            [&](T& transition) { return transition.initWithDuration(duration, scene, orientation); });
    }
};

namespace detail {

// A flip of its own class; the two-argument create turns the default way.
template <typename Self, TransitionScene::Orientation Default>
class FlipOf : public TransitionFlipScene {
public:
    static Self* create(float duration, Scene* scene) { return create(duration, scene, Default); }
    static Self* create(float duration, Scene* scene, Orientation orientation)
    {
        return createFlip<Self>(duration, scene, orientation);
    }
};

} // namespace detail

class TransitionFlipX : public detail::FlipOf<TransitionFlipX, TransitionScene::Orientation::RIGHT_OVER> {
protected:
    Style style() const override;
};

class TransitionFlipY : public detail::FlipOf<TransitionFlipY, TransitionScene::Orientation::UP_OVER> {
protected:
    Style style() const override;
};

class TransitionFlipAngular : public detail::FlipOf<TransitionFlipAngular, TransitionScene::Orientation::RIGHT_OVER> {
protected:
    Style style() const override;
};

class TransitionZoomFlipX : public detail::FlipOf<TransitionZoomFlipX, TransitionScene::Orientation::RIGHT_OVER> {
protected:
    Style style() const override;
};

class TransitionZoomFlipY : public detail::FlipOf<TransitionZoomFlipY, TransitionScene::Orientation::UP_OVER> {
protected:
    Style style() const override;
};

class TransitionZoomFlipAngular
    : public detail::FlipOf<TransitionZoomFlipAngular, TransitionScene::Orientation::RIGHT_OVER> {
protected:
    Style style() const override;
};

} // namespace kite
