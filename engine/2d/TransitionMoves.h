#pragma once

#include "2d/TransitionScene.h"

namespace kite {

class ActionInterval;

// The in scene grows from nothing while spinning; the out scene shrinks
// away spinning during the first half.
class TransitionRotoZoom : public TransitionScene {
public:
    static TransitionRotoZoom* create(float duration, Scene* scene);
    void onEnter() override;
};

// The out scene shrinks and jumps off to the left; the in scene jumps in
// from the right and grows back.
class TransitionJumpZoom : public TransitionScene {
public:
    static TransitionJumpZoom* create(float duration, Scene* scene);
    void onEnter() override;
};

// The in scene moves in from the left over the still out scene.
class TransitionMoveInL : public TransitionScene, public TransitionEaseScene {
public:
    static TransitionMoveInL* create(float duration, Scene* scene);
    void onEnter() override;
    virtual ActionInterval* action();
    ActionInterval* easeActionWithAction(ActionInterval* action) override;

protected:
    // Places the in scene where it starts.
    virtual void initScenes();
};

class TransitionMoveInR : public TransitionMoveInL {
public:
    static TransitionMoveInR* create(float duration, Scene* scene);

protected:
    void initScenes() override;
};

class TransitionMoveInT : public TransitionMoveInL {
public:
    static TransitionMoveInT* create(float duration, Scene* scene);

protected:
    void initScenes() override;
};

class TransitionMoveInB : public TransitionMoveInL {
public:
    static TransitionMoveInB* create(float duration, Scene* scene);

protected:
    void initScenes() override;
};

// Both scenes slide along together, the in scene coming from the left; the
// distance is the window less half a point. The out scene is drawn on top.
class TransitionSlideInL : public TransitionScene, public TransitionEaseScene {
public:
    static TransitionSlideInL* create(float duration, Scene* scene);
    void onEnter() override;
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    virtual ActionInterval* action();

protected:
    virtual void initScenes();
    void sceneOrder() override;
};

// From the right, drawn on top.
class TransitionSlideInR : public TransitionSlideInL {
public:
    static TransitionSlideInR* create(float duration, Scene* scene);
    ActionInterval* action() override;

protected:
    void initScenes() override;
    void sceneOrder() override;
};

// From the top, drawn under the out scene.
class TransitionSlideInT : public TransitionSlideInL {
public:
    static TransitionSlideInT* create(float duration, Scene* scene);
    ActionInterval* action() override;

protected:
    void initScenes() override;
    void sceneOrder() override;
};

// From the bottom, drawn on top.
class TransitionSlideInB : public TransitionSlideInL {
public:
    static TransitionSlideInB* create(float duration, Scene* scene);
    ActionInterval* action() override;

protected:
    void initScenes() override;
    void sceneOrder() override;
};

// The out scene shrinks towards its left third while the in scene grows
// from its right third.
class TransitionShrinkGrow : public TransitionScene, public TransitionEaseScene {
public:
    static TransitionShrinkGrow* create(float duration, Scene* scene);
    void onEnter() override;
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
};

} // namespace kite
