#pragma once

#include "2d/TransitionScene.h"

namespace kite {

class NodeGrid;

// A transition that draws a scene through a node grid of its own (the
// proxy), which a tile effect cuts up; the proxy is entered and exited with
// the transition and never becomes its child.
class TransitionGridScene : public TransitionScene, public TransitionEaseScene {
public:
    void onExit() override;
    // Draws the proxy and the in scene, the in scene last when it is on top.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using TransitionScene::draw;
    ActionInterval* easeActionWithAction(ActionInterval* action) override { return action; }
    NodeGrid* getGridProxy() const { return _gridProxy; }

    // The tile grid the transitions cut the window into: 12 rows and as many
    // columns as the window's aspect gives.
    static Size tileGridSize();

protected:
    TransitionGridScene();
    ~TransitionGridScene() override;

    // The base onEnter, then the proxy draws the out scene.
    void enterWithOutSceneInProxy();
    // The proxy runs the effect, then finishes the transition and stops its
    // grid.
    void runOnProxy(ActionInterval* effect);

    NodeGrid* _gridProxy = nullptr;
};

// The out scene's tiles switch off one by one in a fixed order, uncovering
// the in scene.
class TransitionTurnOffTiles : public TransitionGridScene {
public:
    static TransitionTurnOffTiles* create(float duration, Scene* scene);
    void onEnter() override;

protected:
    void sceneOrder() override;
};

// The out scene's columns slide apart, then the in scene's slide together.
class TransitionSplitCols : public TransitionGridScene {
public:
    static TransitionSplitCols* create(float duration, Scene* scene);
    void onEnter() override;
    // Only the proxy is drawn: first with the out scene, then the in scene.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using TransitionScene::draw;
    ActionInterval* easeActionWithAction(ActionInterval* action) override;
    virtual ActionInterval* action();
    void switchTargetToInscene();
};

// The same by rows.
class TransitionSplitRows : public TransitionSplitCols {
public:
    static TransitionSplitRows* create(float duration, Scene* scene);
    ActionInterval* action() override;
};

// The out scene's tiles shrink away from the bottom-left towards the
// top-right corner, uncovering the in scene.
class TransitionFadeTR : public TransitionGridScene {
public:
    static TransitionFadeTR* create(float duration, Scene* scene);
    void onEnter() override;
    virtual ActionInterval* actionWithSize(const Size& size);

protected:
    void sceneOrder() override;
};

class TransitionFadeBL : public TransitionFadeTR {
public:
    static TransitionFadeBL* create(float duration, Scene* scene);
    ActionInterval* actionWithSize(const Size& size) override;
};

class TransitionFadeUp : public TransitionFadeTR {
public:
    static TransitionFadeUp* create(float duration, Scene* scene);
    ActionInterval* actionWithSize(const Size& size) override;
};

class TransitionFadeDown : public TransitionFadeTR {
public:
    static TransitionFadeDown* create(float duration, Scene* scene);
    ActionInterval* actionWithSize(const Size& size) override;
};

} // namespace kite
