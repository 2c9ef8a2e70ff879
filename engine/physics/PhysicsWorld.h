#pragma once

#include "base/Rect.h"
#include "base/Vec2.h"
#include "base/Vector.h"

#include <functional>
#include <vector>

struct cpSpace;

namespace kite {

class DrawNode;
class EventDispatcher;
class Mat4;
class Node;
class PhysicsBody;
class PhysicsContact;
class PhysicsJoint;
class PhysicsShape;
class PhysicsWorld;
class Ref;
class Scene;

// One hit of a ray cast; fraction is the hit's place along the ray (0 at
// the start, 1 at the end); data is always null.
struct PhysicsRayCastInfo {
    PhysicsShape* shape = nullptr;
    Vec2 start;
    Vec2 end;
    Vec2 contact;
    Vec2 normal;
    float fraction = 0.0f;
    void* data = nullptr;
};

// Return false to hear no more hits of the query.
using PhysicsRayCastCallbackFunc = std::function<bool(PhysicsWorld&, const PhysicsRayCastInfo&, void*)>;
using PhysicsQueryRectCallbackFunc = std::function<bool(PhysicsWorld&, PhysicsShape&, void*)>;
using PhysicsQueryPointCallbackFunc = PhysicsQueryRectCallbackFunc;

// The 2D simulation of one scene, over a Chipmunk hasty space. Each frame it
// pushes the nodes' transforms into their bodies, steps the space, and
// writes the bodies back into the nodes; it turns the library's collision
// callbacks into contact events and answers queries. Body and joint
// changes wait for the next update (removals only while the space is
// locked; such a body leaves the space at the latest when the world goes).
// A joint is listed once however often it is added. Owned and deleted by
// its scene; not reference counted.
class PhysicsWorld {
public:
    static constexpr int DEBUGDRAW_NONE = 0;
    static constexpr int DEBUGDRAW_SHAPE = 1;
    static constexpr int DEBUGDRAW_JOINT = 2;
    static constexpr int DEBUGDRAW_CONTACT = 4;
    static constexpr int DEBUGDRAW_ALL = DEBUGDRAW_SHAPE | DEBUGDRAW_JOINT | DEBUGDRAW_CONTACT;
    // With fixed stepping, the most library steps one update runs: time
    // beyond them is dropped, so a stalled or faulty frame cannot hold the
    // frame for ever (nor start a spiral of ever longer frames).
    static constexpr int MAX_FIXED_STEPS_PER_UPDATE = 10;

    // Null when the space cannot be made.
    static PhysicsWorld* construct(Scene* scene);
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;
    virtual ~PhysicsWorld();

    // Joints: the world deletes a joint removed with destroy, one whose
    // constraints cannot be built, and every joint it holds when it goes.
    virtual void addJoint(PhysicsJoint* joint);
    virtual void removeJoint(PhysicsJoint* joint, bool destroy = true);
    virtual void removeAllJoints(bool destroy = true);
    const std::vector<PhysicsJoint*>& getAllJoints() const { return _joints; }

    // Bodies.
    virtual void removeBody(PhysicsBody* body);
    virtual void removeBody(int tag);
    virtual void removeAllBodies();
    virtual void addBody(PhysicsBody* body);
    const Vector<PhysicsBody*>& getAllBodies() const { return _bodies; }
    PhysicsBody* getBody(int tag) const;

    // Into and out of the space at once; refused with an error while the
    // space is locked.
    virtual void addShape(PhysicsShape* shape);
    virtual void removeShape(PhysicsShape* shape);

    // One frame; the scene calls it with userCall false while auto-stepping.
    // A delta that is not finite is treated as a tiny one: pending changes
    // apply, nothing steps and nothing of it is accumulated. Refused with an
    // error while the space is locked (from a contact callback or a query).
    // The pre- and post-update callbacks run through copies, so they may
    // replace themselves.
    virtual void update(float delta, bool userCall = false);
    // One library step of delta, only while auto-stepping is off.
    void step(float delta);
    virtual void debugDraw();

    // Queries; an empty function makes the query do nothing. Queries must
    // not nest.
    void rayCast(const PhysicsRayCastCallbackFunc& func, const Vec2& start, const Vec2& end, void* data);
    void queryRect(const PhysicsQueryRectCallbackFunc& func, const Rect& rect, void* data);
    void queryPoint(const PhysicsQueryPointCallbackFunc& func, const Vec2& point, void* data);
    Vector<PhysicsShape*> getShapes(const Vec2& point) const;
    PhysicsShape* getShape(const Vec2& point) const;

    // Settings.
    const Vec2& getGravity() const { return _gravity; }
    // A gravity that is not finite is refused with an error.
    void setGravity(const Vec2& gravity);
    float getSpeed() const { return _speed; }
    void setSpeed(float speed) { _speed = speed; }
    int getUpdateRate() const { return _updateRate; }
    void setUpdateRate(int rate) { _updateRate = rate; }
    int getFixedUpdateRate() const { return _fixedUpdateRate; }
    // Steps per second; 0 selects variable stepping.
    void setFixedUpdateRate(int rate) { _fixedUpdateRate = rate; }
    int getSubsteps() const { return _substeps; }
    // Ignores values of 0 or less; above 1 forces an update rate of 1. At
    // most MAX_FIXED_STEPS_PER_UPDATE, as fixed stepping: more are bounded
    // to that, with an error.
    void setSubsteps(int steps);
    bool isAutoStep() const { return _autoStep; }
    void setAutoStep(bool autoStep) { _autoStep = autoStep; }
    int getDebugDrawMask() const { return _debugDrawMask; }
    // 0 also removes the debug draw node.
    void setDebugDrawMask(int mask);
    DrawNode* getDebugDrawNode() const { return _debugDrawNode; }
    void setPreUpdateCallback(const std::function<void()>& callback) { _preUpdateCallback = callback; }
    void setPostUpdateCallback(const std::function<void()>& callback) { _postUpdateCallback = callback; }

    Scene& getScene() const { return *_scene; }
    cpSpace* getChipmunkSpace() const { return _space; }

    // The world's decisions on a contact (see the contact listeners). A
    // separation that a removal outside a step causes (a body or shape
    // leaving, a node leaving the scene, the scene ending) is held, and
    // reported at the start of the world's next update: the removal walks
    // the scene's nodes and their components, which a handler removing the
    // pair's nodes would change under it. When the world goes first, such
    // separations are not reported.
    virtual bool collisionBeginCallback(PhysicsContact& contact);
    virtual bool collisionPreSolveCallback(PhysicsContact& contact);
    virtual void collisionPostSolveCallback(PhysicsContact& contact);
    virtual void collisionSeparateCallback(PhysicsContact& contact);
    // Takes a separation that came outside a step, to report at the next
    // update; the shapes, their bodies and the bodies' nodes are kept
    // meanwhile.
    void holdSeparation(PhysicsContact* contact);
    // Whether the library is in a step (the space is also locked while it
    // filters the contacts of a shape being removed).
    bool isStepping() const { return _stepping; }

protected:
    explicit PhysicsWorld(Scene* scene);
    bool init();

    virtual void doAddBody(PhysicsBody* body);
    virtual void doRemoveBody(PhysicsBody* body);
    virtual void doRemoveJoint(PhysicsJoint* joint);
    virtual void addBodyOrDelay(PhysicsBody* body);
    virtual void removeBodyOrDelay(PhysicsBody* body);
    virtual void updateBodies();
    virtual void updateJoints();

private:
    friend class PhysicsBody;
    friend class PhysicsJoint;

    // updateBodies when a body waits to come in or go out.
    void applyPendingBodies();
    // A body removed while its world's space was locked stays in that space
    // until the world's next update; whatever needs it out first (a shape
    // leaving it, another world taking it) ends the removal at once.
    static void finishPendingRemoval(PhysicsBody* body);
    // The library steps of one frame.
    void stepSpace(float delta, bool userCall);
    // One library step, the only way into the library's step: a time that
    // is not finite is skipped (Chipmunk aborts on the positions it would
    // make), and false says so.
    bool stepLibrary(float dt);
    void beforeSimulation(Node* node, const Mat4& parentToWorld, float scaleX, float scaleY, float rotation);
    void afterSimulation(Node* node, const Mat4& parentToWorld, float parentRotation);
    void dispatchContact(PhysicsContact& contact, int eventCode);
    // Takes a joint that is going away out of the space and every list.
    void forgetJoint(PhysicsJoint* joint);
    void reportHeldSeparations();

    // A separation heard outside a step (a body or shape leaving the
    // space), told at the next update. It keeps alive what a handler
    // reaches from the contact until then: both shapes, their bodies and
    // the bodies' nodes, released in the reverse order.
    struct HeldSeparation {
        PhysicsContact* contact = nullptr;
        std::vector<Ref*> kept;
    };
    static void dropSeparation(HeldSeparation& held);

    Vec2 _gravity{0.0f, -98.0f};
    float _speed = 1.0f;
    int _updateRate = 1;
    int _updateRateCount = 0;
    float _accumulatedTime = 0.0f;
    int _substeps = 1;
    int _fixedUpdateRate = 0;
    cpSpace* _space = nullptr;
    Vector<PhysicsBody*> _bodies;
    std::vector<PhysicsJoint*> _joints;
    Scene* _scene;
    bool _autoStep = true;
    bool _stepping = false;
    DrawNode* _debugDrawNode = nullptr;
    int _debugDrawMask = DEBUGDRAW_NONE;
    EventDispatcher* _eventDispatcher;
    Vector<PhysicsBody*> _pendingAddBodies;
    Vector<PhysicsBody*> _pendingRemoveBodies;
    std::vector<PhysicsJoint*> _pendingAddJoints;
    std::vector<PhysicsJoint*> _pendingRemoveJoints;
    std::vector<HeldSeparation> _heldSeparations;
    std::function<void()> _preUpdateCallback;
    std::function<void()> _postUpdateCallback;
};

} // namespace kite
