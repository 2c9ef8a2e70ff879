#pragma once

// A scene made with physics over a windowless 960 x 600 view, on stage (its
// nodes enter it) and stepped by hand, with helpers to put bodies on nodes
// and to look into the space.

#include "../base/DirectorStage.h"

#include "2d/Node.h"
#include "2d/Scene.h"
#include "base/AutoreleasePool.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsShape.h"
#include "physics/PhysicsWorld.h"

#include <chipmunk/chipmunk.h>

#include <numbers>
#include <vector>

inline constexpr float kPi = std::numbers::pi_v<float>;

class PhysicsStage {
public:
    PhysicsStage()
    {
        kite::Director* director = kite::Director::getInstance();
        director->setOpenGLView(kite::test::HeadlessView::create(960, 600));
        scene = kite::Scene::createWithPhysics();
        scene->retain();
        world = scene->getPhysicsWorld();
        scene->onEnter();
    }

    ~PhysicsStage()
    {
        kite::EventDispatcher* dispatcher = kite::Director::getInstance()->getEventDispatcher();
        for (kite::EventListener* listener : listeners) {
            dispatcher->removeEventListener(listener);
        }
        if (scene) {
            endScene();
        }
        pool.clear();
    }

    // Ends the scene and its world before the stage goes (what the
    // director's scene replacement does): only what the test retains lives on.
    void endScene()
    {
        scene->onExit();
        scene->release();
        scene = nullptr;
        world = nullptr;
        pool.clear();
    }

    PhysicsStage(const PhysicsStage&) = delete;
    PhysicsStage& operator=(const PhysicsStage&) = delete;

    // A node of the size at the position (its centre, anchor 0.5) carrying
    // the body, added to the scene.
    kite::Node* place(kite::PhysicsBody* body, const kite::Vec2& position, const kite::Size& size = kite::Size(0, 0))
    {
        kite::Node* node = kite::Node::create();
        node->setAnchorPoint(kite::Vec2(0.5f, 0.5f));
        node->setContentSize(size);
        node->setPosition(position);
        node->addComponent(body);
        scene->addChild(node);
        return node;
    }

    void frames(int count, float dt = 1.0f / 60.0f)
    {
        for (int i = 0; i < count; ++i) {
            scene->stepPhysicsAndNavigation(dt);
        }
    }

    // Registered on the director's dispatcher and removed at the end.
    void listen(kite::EventListener* listener, int priority = 1)
    {
        kite::Director::getInstance()->getEventDispatcher()->addEventListenerWithPriority(listener, priority);
        listeners.push_back(listener);
    }

    bool inSpace(kite::PhysicsBody* body) const
    {
        return cpSpaceContainsBody(world->getChipmunkSpace(), body->getChipmunkBody());
    }

    bool inSpace(kite::PhysicsShape* shape) const
    {
        return cpSpaceContainsShape(world->getChipmunkSpace(), shape->getChipmunkShapes().front());
    }

    kite::AutoreleasePool pool;
    kite::Scene* scene = nullptr;
    kite::PhysicsWorld* world = nullptr;
    std::vector<kite::EventListener*> listeners;
};
