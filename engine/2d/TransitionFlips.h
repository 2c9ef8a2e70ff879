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

class TransitionFlipX : public TransitionFlipScene {
public:
    // Right over.
    static TransitionFlipX* create(float duration, Scene* scene);
    static TransitionFlipX* create(float duration, Scene* scene, Orientation orientation);

protected:
    Style style() const override;
};

class TransitionFlipY : public TransitionFlipScene {
public:
    // Up over.
    static TransitionFlipY* create(float duration, Scene* scene);
    static TransitionFlipY* create(float duration, Scene* scene, Orientation orientation);

protected:
    Style style() const override;
};

class TransitionFlipAngular : public TransitionFlipScene {
public:
    // Right over.
    static TransitionFlipAngular* create(float duration, Scene* scene);
    static TransitionFlipAngular* create(float duration, Scene* scene, Orientation orientation);

protected:
    Style style() const override;
};

class TransitionZoomFlipX : public TransitionFlipScene {
public:
    // Right over.
    static TransitionZoomFlipX* create(float duration, Scene* scene);
    static TransitionZoomFlipX* create(float duration, Scene* scene, Orientation orientation);

protected:
    Style style() const override;
};

class TransitionZoomFlipY : public TransitionFlipScene {
public:
    // Up over.
    static TransitionZoomFlipY* create(float duration, Scene* scene);
    static TransitionZoomFlipY* create(float duration, Scene* scene, Orientation orientation);

protected:
    Style style() const override;
};

class TransitionZoomFlipAngular : public TransitionFlipScene {
public:
    // Right over.
    static TransitionZoomFlipAngular* create(float duration, Scene* scene);
    static TransitionZoomFlipAngular* create(float duration, Scene* scene, Orientation orientation);

protected:
    Style style() const override;
};

} // namespace kite
