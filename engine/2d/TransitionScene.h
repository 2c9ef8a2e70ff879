#pragma once

#include "2d/Scene.h"

#include <cstdint>

namespace kite {

class ActionInstant;
class ActionInterval;

// A temporary scene the director runs while an animation carries the
// running ("out") scene away and brings the new ("in") scene on; at the end
// it has the director replace it by the in scene. Event dispatch is off for
// its whole run. The director neither exits the scene a transition leaves
// (the transition does) nor enters the scene a transition hands over to
// (the transition did).
class TransitionScene : public Scene {
public:
    // Which way the flip transitions turn.
    enum class Orientation : int32_t {
        LEFT_OVER = 0,
        RIGHT_OVER = 1,
        UP_OVER = 0,
        DOWN_OVER = 1,
    };

    // Null, logged, when the in scene is null or already running, or the
    // scene cannot be initialised.
    static TransitionScene* create(float duration, Scene* scene);
    bool initWithDuration(float duration, Scene* scene);

    // Ends the animation: both scenes are reset, the out scene hidden, and
    // the in scene handed to the director on the next scheduler tick.
    void finish();
    void hideOutShowIn();

    Scene* getInScene() const { return _inScene; }
    Scene* getOutScene() const { return _outScene; }
    float getDuration() const { return _duration; }
    bool isInSceneOnTop() const { return _isInSceneOnTop; }

    void onEnter() override;
    void onExit() override;
    void cleanup() override;
    // Draws both scenes, the in scene last when it is on top.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Scene::draw;

protected:
    friend class Node;

    TransitionScene() = default;
    ~TransitionScene() override;

    // Sets which scene is drawn last.
    virtual void sceneOrder();
    void setNewScene(float dt);
    // The base onEnter and onExit, without a subclass's own part.
    void enterTransition();
    void exitTransition();

    // Allocates a transition, initialises it with init(transition), then
    // autoreleases it, or deletes it and returns null.
    template <typename T, typename Init>
    static T* createTransition(Init&& init)
    {
        T* transition = new (std::nothrow) T;
        if (!transition) {
            return nullptr;
        }
        if (!init(*transition)) {
            delete transition;
            return nullptr;
        }
        transition->autorelease();
        return transition;
    }
    // The same with the duration and in scene only.
    template <typename T>
    static T* createTransition(float duration, Scene* scene)
    {
        return createTransition<T>([&](T& transition) { return transition.initWithDuration(duration, scene); });
    }
    // Calls finish, or hideOutShowIn, as the step of an action sequence.
    ActionInstant* finishAction();
    ActionInstant* hideOutShowInAction();

    Scene* _inScene = nullptr;
    Scene* _outScene = nullptr;
    float _duration = 0;
    bool _isInSceneOnTop = true;
    bool _isSendCleanupToScene = false;
};

// A transition that turns one of two ways.
class TransitionSceneOriented : public TransitionScene {
public:
    static TransitionSceneOriented* create(float duration, Scene* scene, Orientation orientation);
    // Unlike the scene initialisation it wraps, it reports the failure.
    bool initWithDuration(float duration, Scene* scene, Orientation orientation);
    Orientation getOrientation() const { return _orientation; }

protected:
    friend class Node;
    friend class TransitionScene;
    using TransitionScene::initWithDuration;

    TransitionSceneOriented() = default;

    Orientation _orientation = Orientation::LEFT_OVER;
};

// The easing a transition wraps its main action in.
class TransitionEaseScene {
public:
    virtual ~TransitionEaseScene() = default;
    virtual ActionInterval* easeActionWithAction(ActionInterval* action) = 0;
};

} // namespace kite
