#pragma once

#include "base/AffineTransform.h"
#include "base/Mat4.h"
#include "base/Quaternion.h"
#include "base/Rect.h"
#include "base/Ref.h"
#include "base/Scheduler.h"
#include "base/Size.h"
#include "base/Types.h"
#include "base/Vec2.h"
#include "base/Vec3.h"
#include "base/Vector.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace kite {

class Action;
class ActionManager;
class Component;
class ComponentContainer;
class EventDispatcher;
class PhysicsBody;
class Renderer;
class Scene;
class Touch;

namespace backend {
class ProgramState;
}

// The element of the scene graph: an ordered list of retained children, a
// parent, a tag and a name, the geometry its transforms are built from, the
// local and global z-orders that decide the drawing order, visibility, the
// camera mask, colour and opacity that may cascade to the children, and the
// running state that keeps the node's timers, actions and event listeners
// paused while it is off stage.
class Node : public Ref {
public:
    // Visit flags handed from a node to its children and to draw: the
    // model-view matrix was recomputed in this visit, the content size
    // changed since the last one.
    static constexpr uint32_t TRANSFORM_DIRTY_FLAG = 1;
    static constexpr uint32_t CONTENT_SIZE_DIRTY_FLAG = 2;

    static Node* create();

    virtual std::string getDescription() const;

    // Ordering.
    virtual void setLocalZOrder(int localZOrder);
    // Writes the local z-order half of the sort key and nothing else.
    virtual void storeLocalZOrder(int localZOrder);
    virtual int getLocalZOrder() const { return static_cast<int>(_localZOrderAndArrival >> 32); }
    virtual void setGlobalZOrder(float globalZOrder);
    virtual float getGlobalZOrder() const { return _globalZOrder; }
    uint32_t getOrderOfArrival() const { return static_cast<uint32_t>(_localZOrderAndArrival); }
    // Gives the node the next order of arrival of the class-wide counter.
    void updateOrderOfArrival();

    // Geometry. Every setter compares first (exactly, or within FLT_EPSILON
    // for the anchor point, content size and normalized position) and marks
    // the transform dirty only on a change.
    virtual void setScaleX(float scaleX);
    virtual float getScaleX() const { return _scaleX; }
    virtual void setScaleY(float scaleY);
    virtual float getScaleY() const { return _scaleY; }
    virtual void setScaleZ(float scaleZ);
    virtual float getScaleZ() const { return _scaleZ; }
    virtual void setScale(float scale);
    // Scale X; meaningful when X and Y agree.
    virtual float getScale() const { return _scaleX; }
    virtual void setScale(float scaleX, float scaleY);

    virtual void setPosition(const Vec2& position);
    // A position in fractions of the parent's content size, applied at each
    // visit after the parent's size changed.
    virtual void setPositionNormalized(const Vec2& position);
    virtual void setNormalizedPosition(const Vec2& position) { setPositionNormalized(position); }
    virtual const Vec2& getPosition() const { return _position; }
    virtual const Vec2& getPositionNormalized() const { return _normalizedPosition; }
    virtual const Vec2& getNormalizedPosition() const { return _normalizedPosition; }
    virtual void setPosition(float x, float y);
    virtual void getPosition(float* x, float* y) const;
    virtual void setPositionX(float x);
    virtual float getPositionX() const { return _position.x; }
    virtual void setPositionY(float y);
    virtual float getPositionY() const { return _position.y; }
    virtual void setPosition3D(const Vec3& position);
    virtual Vec3 getPosition3D() const { return Vec3(_position.x, _position.y, _positionZ); }
    virtual void setPositionZ(float z);
    virtual float getPositionZ() const { return _positionZ; }

    virtual void setSkewX(float degrees);
    virtual float getSkewX() const { return _skewX; }
    virtual void setSkewY(float degrees);
    virtual float getSkewY() const { return _skewY; }
    virtual void setAnchorPoint(const Vec2& anchorPoint);
    virtual const Vec2& getAnchorPoint() const { return _anchorPoint; }
    virtual const Vec2& getAnchorPointInPoints() const { return _anchorPointInPoints; }
    virtual void setContentSize(const Size& contentSize);
    virtual const Size& getContentSize() const { return _contentSize; }
    virtual void setVisible(bool visible);
    virtual bool isVisible() const { return _visible; }

    // Clockwise degrees about Z. setRotation turns both axes alike; the
    // rotation-skew setters turn one axis each: the X part turns the Y axis,
    // the Y part the X axis.
    virtual void setRotation(float degrees);
    virtual float getRotation() const { return _rotationZ_X; }
    virtual void setRotation3D(const Vec3& rotation);
    virtual Vec3 getRotation3D() const { return Vec3(_rotationX, _rotationY, _rotationZ_X); }
    virtual void setRotationQuat(const Quaternion& quat);
    virtual Quaternion getRotationQuat() const { return _rotationQuat; }
    virtual void setRotationSkewX(float degrees);
    virtual float getRotationSkewX() const { return _rotationZ_X; }
    virtual void setRotationSkewY(float degrees);
    virtual float getRotationSkewY() const { return _rotationZ_Y; }
    virtual void setIgnoreAnchorPointForPosition(bool ignore);
    virtual bool isIgnoreAnchorPointForPosition() const { return _ignoreAnchorPointForPosition; }

    // Hierarchy.
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    virtual Node* getChildByTag(int tag) const;
    virtual Node* getChildByName(const std::string& name) const;
    // Calls back for the children whose names match the pattern: segments
    // separated by "/" each match one level by whole-name regular
    // expression; a leading "//" searches the whole subtree, a trailing
    // "/.." starts one level up. The callback returns true to stop. A
    // segment that is no valid regular expression matches nothing.
    virtual void enumerateChildren(const std::string& pattern, const std::function<bool(Node*)>& callback) const;
    virtual Vector<Node*>& getChildren() { return _children; }
    virtual const Vector<Node*>& getChildren() const { return _children; }
    virtual int64_t getChildrenCount() const { return _children.size(); }
    virtual void setParent(Node* parent);
    virtual Node* getParent() { return _parent; }
    virtual const Node* getParent() const { return _parent; }

    virtual void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    virtual void reorderChild(Node* child, int localZOrder);
    // When a reorder is pending: sorts by local z-order, then by order of
    // arrival, and tells the event dispatcher the drawing order changed.
    virtual void sortAllChildren();

    virtual int getTag() const { return _tag; }
    virtual void setTag(int tag) { _tag = tag; }
    virtual const std::string& getName() const { return _name; }
    virtual void setName(const std::string& name);
    virtual void* getUserData() { return _userData; }
    virtual const void* getUserData() const { return _userData; }
    // An opaque pointer the node never touches.
    virtual void setUserData(void* userData) { _userData = userData; }
    virtual Ref* getUserObject() { return _userObject; }
    virtual const Ref* getUserObject() const { return _userObject; }
    // Retained while held.
    virtual void setUserObject(Ref* userObject);

    // Lifecycle. Subclasses that override these call the base version.
    virtual bool isRunning() const { return _running; }
    virtual void onEnter();
    virtual void onEnterTransitionFinished();
    virtual void onExit();
    virtual void onExitTransitionStarted();
    // Stops the actions and timers of this node and its subtree.
    virtual void cleanup();

    // Queues this node's render commands; nothing in this class.
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);
    virtual void draw();
    // Refreshes the model-view matrices of moved nodes and draws the tree in
    // z-order: children behind, this node, children in front. Invisible
    // nodes hide their subtree.
    virtual void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    virtual void visit();
    // The root scene of this node's tree, or null (also for a scene itself).
    virtual Scene* getScene() const;
    // The content rectangle in the parent's space.
    virtual Rect getBoundingBox() const;

    // Managers; each replacement first takes this node off the old one.
    virtual void setEventDispatcher(EventDispatcher* dispatcher);
    virtual EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    virtual void setActionManager(ActionManager* actionManager);
    virtual ActionManager* getActionManager() { return _actionManager; }
    virtual const ActionManager* getActionManager() const { return _actionManager; }
    // Actions, run by the node's action manager with the node as target;
    // an action run while the node is off stage waits, paused, until it
    // enters.
    virtual Action* runAction(Action* action);
    virtual void setScheduler(Scheduler* scheduler);
    virtual Scheduler* getScheduler() { return _scheduler; }
    virtual const Scheduler* getScheduler() const { return _scheduler; }
    // Timers, per-frame update, actions and listeners of this node.
    virtual void resume();
    virtual void pause();
    // The per-frame update, called by the scheduler for nodes that
    // registered one; updates the node's components.
    virtual void update(float dt);
    virtual void updateTransform();

    // Transforms. Node-to-parent is translation(position [+ anchor when the
    // anchor is ignored]) x rotation x scale x skew x translation(-anchor),
    // followed by the additional transform when one is set.
    virtual const Mat4& getNodeToParentTransform() const;
    virtual AffineTransform getNodeToParentAffineTransform() const;
    // The product up to the ancestor (exclusive), or to the root when the
    // ancestor is null or not on the path.
    virtual Mat4 getNodeToParentTransform(Node* ancestor) const;
    virtual AffineTransform getNodeToParentAffineTransform(Node* ancestor) const;
    virtual void setNodeToParentTransform(const Mat4& transform);
    virtual const Mat4& getParentToNodeTransform() const;
    virtual AffineTransform getParentToNodeAffineTransform() const;
    virtual Mat4 getNodeToWorldTransform() const;
    virtual AffineTransform getNodeToWorldAffineTransform() const;
    virtual Mat4 getWorldToNodeTransform() const;
    virtual AffineTransform getWorldToNodeAffineTransform() const;

    // Components; the container is made on the first addComponent, which
    // also registers the per-frame update that drives them.
    virtual bool addComponent(Component* component);
    virtual bool removeComponent(const std::string& name);
    virtual bool removeComponent(Component* component);
    virtual void removeAllComponents();

    // Colour and opacity: the node's own ("real") and the displayed one,
    // which is the real one times every cascading ancestor's, /255 a step.
    virtual uint8_t getOpacity() const { return _realOpacity; }
    virtual uint8_t getDisplayedOpacity() const { return _displayedOpacity; }
    virtual void setOpacity(uint8_t opacity);
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);
    virtual bool isCascadeOpacityEnabled() const { return _cascadeOpacityEnabled; }
    virtual void setCascadeOpacityEnabled(bool enabled);
    virtual const Color3B& getColor() const { return _realColor; }
    virtual const Color3B& getDisplayedColor() const { return _displayedColor; }
    virtual void setColor(const Color3B& color);
    virtual void updateDisplayedColor(const Color3B& parentColor);
    virtual bool isCascadeColorEnabled() const { return _cascadeColorEnabled; }
    virtual void setCascadeColorEnabled(bool enabled);
    virtual void setOpacityModifyRGB(bool) {}
    virtual bool isOpacityModifyRGB() const { return false; }

    // Stores the mask; with applyChildren the whole subtree takes it.
    virtual void setCameraMask(unsigned short mask, bool applyChildren = true);
    unsigned short getCameraMask() const { return _cameraMask; }
    // The shader program state of a drawable's render command; retained.
    virtual void setProgramState(backend::ProgramState* programState);
    virtual backend::ProgramState* getProgramState() const { return _programState; }

    virtual bool init() { return true; }
    virtual void updateCascadeOpacity();
    virtual void disableCascadeOpacity();
    virtual void updateCascadeColor();
    virtual void disableCascadeColor();
    // Run whenever the displayed colour or opacity was recomputed; drawable
    // classes refresh their vertex colours here.
    virtual void updateColor() {}

    // parentTransform x node-to-parent.
    Mat4 transform(const Mat4& parentTransform) const;
    // With null, the saved node-to-parent matrix comes back.
    void setAdditionalTransform(const Mat4* additionalTransform);
    void setAdditionalTransform(const Mat4& additionalTransform);
    void setAdditionalTransform(const AffineTransform& additionalTransform);
    const Mat4& getModelViewTransform() const { return _modelViewTransform; }

    // Coordinate conversions, taking points as (x, y, 0, 1).
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    // World space, then window coordinates with the origin at the top left.
    Vec2 convertToWindowSpace(const Vec2& nodePoint) const;
    Vec2 convertTouchToNodeSpace(Touch* touch) const;
    Vec2 convertTouchToNodeSpaceAR(Touch* touch) const;

    // Applies a normalized position when due and, unless the visiting camera
    // does not see this node, folds this node's changes into the flags and
    // refreshes its model-view matrix.
    uint32_t processParentFlags(const Mat4& parentTransform, uint32_t parentFlags);
    // True when no camera is visiting or the camera sees this node.
    bool isVisitableByVisitingCamera() const;

    // Scheduling through the node's scheduler: paused while the node is off
    // stage, removed by cleanup.
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    void schedule(ScheduleSelector selector);
    void schedule(ScheduleSelector selector, float interval);
    void schedule(ScheduleSelector selector, float interval, uint32_t repeat, float delay);
    void scheduleOnce(ScheduleSelector selector, float delay);
    void schedule(const ScheduleCallback& callback, const std::string& key);
    void schedule(const ScheduleCallback& callback, float interval, const std::string& key);
    void schedule(const ScheduleCallback& callback, float interval, uint32_t repeat, float delay,
                  const std::string& key);
    void scheduleOnce(const ScheduleCallback& callback, float delay, const std::string& key);
    void unschedule(ScheduleSelector selector);
    void unschedule(const std::string& key);
    void unscheduleAllCallbacks();
    bool isScheduled(ScheduleSelector selector) const;
    bool isScheduled(const std::string& key) const;

    // Actions of this node.
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    // Nothing for flags 0.
    void stopActionsByFlags(uint32_t flags);
    Action* getActionByTag(int tag);
    int64_t getNumberOfRunningActions() const;
    uint32_t getNumberOfRunningActionsByTag(int tag) const;

    // Null without a container or component of that name.
    Component* getComponent(const std::string& name) const;

    // The physics body attached as this node's component, or null; the body
    // sets and clears it, the node never owns it.
    PhysicsBody* getPhysicsBody() const { return _physicsBody; }
    void setPhysicsBody(PhysicsBody* body) { _physicsBody = body; }

    // Called with no arguments at the matching lifecycle step when set.
    void setOnEnterCallback(const std::function<void()>& callback) { _onEnterCallback = callback; }
    void setOnExitCallback(const std::function<void()>& callback) { _onExitCallback = callback; }
    void setOnEnterTransitionDidFinishCallback(const std::function<void()>& callback)
    {
        _onEnterTransitionDidFinishCallback = callback;
    }
    void setOnExitTransitionDidStartCallback(const std::function<void()>& callback)
    {
        _onExitTransitionDidStartCallback = callback;
    }

    // The number of nodes currently running.
    static int getAttachedNodeCount() { return attachedNodeCount; }

    // Whether the node is on stage with it and every ancestor visible: what
    // changes in it changes the screen.
    bool isShownOnStage() const;
    // Raises the director's frame mark when the node is shown on stage and
    // draws something (has children, or is not faded out entirely); every
    // change to what a node draws goes through here. A childless node whose
    // drawing notes where it lands (noteDrawnArea) marks only that part of
    // the frame: where it was drawn last, and where it is drawn next.
    void markFrameChanged() const;
    // The frame-buffer pixels the node's own draw covered last, or null
    // when it has not said (or draws nothing it could say).
    const Rect* drawnArea() const { return _drawnAreaKnown ? &_drawnArea : nullptr; }

protected:
    Node();
    ~Node() override;

    // The two-phase creation every node class shares; the arguments go to
    // the class's init.
    template <typename T, typename... Args>
    static T* createNode(Args&&... args)
    {
        T* node = new (std::nothrow) T;
        if (!node) {
            return nullptr;
        }
        if (!node->init(std::forward<Args>(args)...)) {
            delete node;
            return nullptr;
        }
        node->autorelease();
        return node;
    }

    void childrenAlloc() { _children.reserve(4); }
    void insertChild(Node* child, int localZOrder);
    // Tells a leaving child it is off stage and forgets being its parent.
    void letChildGo(Node* child, bool cleanup);
    // letChildGo, then out of the list; nothing when the list lacks it.
    void letGoOf(Vector<Node*>& nodes, Node* child, bool cleanup);
    // letChildGo for each, then the list emptied.
    void letAllGo(Vector<Node*>& nodes, bool cleanup);
    // The first (non-null) node with the tag, or null.
    static Node* findByTag(const Vector<Node*>& nodes, int tag);
    void forEachChild(void (Node::*call)()) { forEach(_children, call); }
    static void forEach(const Vector<Node*>& nodes, void (Node::*call)());
    // Keeps a matrix on top of the director's model-view stack for the
    // scope's lifetime.
    class ModelViewScope {
    public:
        explicit ModelViewScope(const Mat4& modelView);
        ~ModelViewScope();
        ModelViewScope(const ModelViewScope&) = delete;
        ModelViewScope& operator=(const ModelViewScope&) = delete;
    };
    // Ascending by local z-order, then order of arrival.
    static void sortByZOrderAndArrival(Vector<Node*>& nodes);
    // The flags that say the next visit must refresh this node.
    void markTransformDirty();
    // Visits the children with negative local z-order, from the first; the
    // index of the first one not visited.
    int64_t visitChildrenBehind(const Vector<Node*>& children, Renderer* renderer, uint32_t flags);
    void visitChildrenFrom(const Vector<Node*>& children, int64_t index, Renderer* renderer, uint32_t flags);
    // The children behind, this node's draw (when the visiting camera sees
    // it), then the children in front, all with the model-view matrix.
    void visitChildrenAndDraw(Renderer* renderer, uint32_t flags);
    // The node's draw with the model-view matrix, learning whether it drew
    // where no note says.
    void drawWatched(Renderer* renderer, uint32_t flags);
    // displayed = real x parent / 255, truncated.
    static uint8_t cascadeChannel(uint8_t real, uint8_t parent);
    static Color3B cascadeColor(const Color3B& real, const Color3B& parent);
    bool isTransformUpdated() const { return _transformUpdated; }
    // For visits that compute their own model-view matrix.
    void clearTransformUpdated() { _transformUpdated = false; }
    // Whether the children wait for their next sort (batch nodes renumber
    // their atlas after it).
    bool isReorderChildDirty() const { return _reorderChildDirty; }
    void setReorderChildDirty(bool dirty) { _reorderChildDirty = dirty; }
    void setDisplayedOpacity(uint8_t opacity) { _displayedOpacity = opacity; }
    void setDisplayedColor(const Color3B& color) { _displayedColor = color; }

    // Called by a draw whose pixels all lie inside the local rectangle,
    // drawn through the transform and the current projection into the
    // renderer's viewport: the frame being drawn then includes where the
    // node was drawn and where it is, when it moved or was marked since.
    void noteDrawnArea(const Mat4& transform, const Rect& local);
    // The same for a draw that knows its frame-buffer pixels (frameArea's,
    // grown or united): nullopt for a draw that may land anywhere, an
    // empty rectangle for one that drew nothing. Changed: the draw differs
    // from the last one though no mark said so (what it draws was rebuilt
    // in this frame's visit).
    void noteDrawnPixels(const std::optional<Rect>& pixels, bool changed);
    void noteDrewNothing();
    // Where a local rectangle lands in the frame buffer through the
    // transform and the current projection, a pixel beyond each edge;
    // nullopt when a corner lies behind the eye.
    static std::optional<Rect> frameArea(const Mat4& transform, const Rect& local);

    bool _running = false;
    bool _transitionFinished = false;
    Mat4 _modelViewTransform;

private:
    void addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag);
    void updateRotationQuat();
    void updateRotation3D();
    void rebuildNodeToParentTransform() const;
    // Marks the frame for a change to what the node draws, shown or not:
    // only where it was and will be drawn when its draw notes that (for a
    // parent, when every node below it does).
    void markDrawingChanged() const;
    // Unites where the node and those below it were drawn, marking each
    // changed; false when one of them drew without saying where.
    bool uniteDrawnAreas(Rect& united) const;

    static uint32_t globalOrderOfArrival;
    static int attachedNodeCount;

    float _rotationX = 0.0f;
    float _rotationY = 0.0f;
    float _rotationZ_X = 0.0f;
    float _rotationZ_Y = 0.0f;
    Quaternion _rotationQuat;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    float _scaleZ = 1.0f;
    Vec2 _position;
    float _positionZ = 0.0f;
    Vec2 _normalizedPosition;
    bool _usingNormalizedPosition = false;
    bool _normalizedPositionDirty = false;
    float _skewX = 0.0f;
    float _skewY = 0.0f;
    Vec2 _anchorPointInPoints;
    Vec2 _anchorPoint;
    Size _contentSize;
    bool _contentSizeDirty = true;
    mutable Mat4 _transform;
    mutable bool _transformDirty = true;
    mutable Mat4 _inverse;
    mutable bool _inverseDirty = true;
    // [0] the additional transform, [1] the node-to-parent matrix it follows.
    mutable std::unique_ptr<Mat4[]> _additionalTransform;
    mutable bool _additionalTransformDirty = false;
    bool _transformUpdated = true;
    // High half: local z-order (signed); low half: order of arrival.
    int64_t _localZOrderAndArrival = 0;
    float _globalZOrder = 0.0f;
    Vector<Node*> _children;
    Node* _parent = nullptr;
    int _tag = -1;
    std::string _name;
    size_t _hashOfName = 0;
    void* _userData = nullptr;
    Ref* _userObject = nullptr;
    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;
    bool _visible = true;
    bool _ignoreAnchorPointForPosition = false;
    bool _reorderChildDirty = false;
    std::unique_ptr<ComponentContainer> _componentContainer;
    PhysicsBody* _physicsBody = nullptr;
    uint8_t _displayedOpacity = 255;
    uint8_t _realOpacity = 255;
    Color3B _displayedColor{255, 255, 255};
    Color3B _realColor{255, 255, 255};
    bool _cascadeColorEnabled = false;
    bool _cascadeOpacityEnabled = false;
    unsigned short _cameraMask = 1;
    // Where the node was last drawn, in frame-buffer pixels, once a draw
    // noted it; and whether it changed since.
    Rect _drawnArea;
    bool _drawnAreaKnown = false;
    mutable bool _changedSinceDrawn = false;
    // The last draw landed where no area said; whether the node's draw
    // may land anywhere (never watched, or it queued commands without a
    // note); whether the draw being watched noted its area.
    bool _drawnAnywhere = false;
    // Until a watched draw says otherwise, the node may draw anywhere.
    bool _drawUnknown = true;
    bool _notedThisDraw = false;
    std::function<void()> _onEnterCallback;
    std::function<void()> _onExitCallback;
    std::function<void()> _onEnterTransitionDidFinishCallback;
    std::function<void()> _onExitTransitionDidStartCallback;
    backend::ProgramState* _programState = nullptr;
};

} // namespace kite
