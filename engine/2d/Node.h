#pragma once

#include "base/Ref.h"
#include "base/Size.h"
#include "base/Types.h"
#include "base/Vec2.h"
#include "base/Vec3.h"
#include "base/Vector.h"

#include <cstdint>
#include <string>

namespace kite {

class Action;
class ActionManager;
class EventDispatcher;
class Mat4;
class Renderer;
class Scene;

// The element of the scene graph: an ordered list of retained children, a
// parent, a tag and a name, the local and global z-orders that decide the
// drawing order, visibility, the camera mask and the running state that
// keeps the node's event listeners paused while it is off stage.
class Node : public Ref {
public:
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

    // Geometry as stored; the transforms are built from these.
    virtual void setScale(float scale);
    virtual float getScaleX() const { return _scaleX; }
    virtual float getScaleY() const { return _scaleY; }
    virtual void setScaleX(float scaleX) { _scaleX = scaleX; }
    virtual void setScaleY(float scaleY) { _scaleY = scaleY; }
    virtual void setScaleZ(float scaleZ) { _scaleZ = scaleZ; }
    virtual float getScaleZ() const { return _scaleZ; }
    virtual void setPosition(const Vec2& position) { _position = position; }
    virtual const Vec2& getPosition() const { return _position; }
    virtual void setPosition3D(const Vec3& position)
    {
        _position.set(position.x, position.y);
        _positionZ = position.z;
    }
    virtual Vec3 getPosition3D() const { return {_position.x, _position.y, _positionZ}; }
    // Degrees, clockwise; sets both Z angles.
    virtual void setRotation(float rotation) { _rotationZ_X = _rotationZ_Y = rotation; }
    virtual float getRotation() const { return _rotationZ_X; }
    // Euler degrees; z sets both Z angles and is read back from the X one.
    virtual void setRotation3D(const Vec3& rotation)
    {
        _rotationX = rotation.x;
        _rotationY = rotation.y;
        _rotationZ_X = _rotationZ_Y = rotation.z;
    }
    virtual Vec3 getRotation3D() const { return {_rotationX, _rotationY, _rotationZ_X}; }
    virtual void setRotationSkewX(float rotationX) { _rotationZ_X = rotationX; }
    virtual float getRotationSkewX() const { return _rotationZ_X; }
    virtual void setRotationSkewY(float rotationY) { _rotationZ_Y = rotationY; }
    virtual float getRotationSkewY() const { return _rotationZ_Y; }
    virtual void setSkewX(float skewX) { _skewX = skewX; }
    virtual float getSkewX() const { return _skewX; }
    virtual void setSkewY(float skewY) { _skewY = skewY; }
    virtual float getSkewY() const { return _skewY; }
    virtual void setAnchorPoint(const Vec2& anchorPoint) { _anchorPoint = anchorPoint; }
    virtual const Vec2& getAnchorPoint() const { return _anchorPoint; }
    virtual void setContentSize(const Size& contentSize) { _contentSize = contentSize; }
    virtual const Size& getContentSize() const { return _contentSize; }
    virtual void setVisible(bool visible) { _visible = visible; }
    virtual bool isVisible() const { return _visible; }
    virtual void setIgnoreAnchorPointForPosition(bool ignore) { _ignoreAnchorPointForPosition = ignore; }
    virtual bool isIgnoreAnchorPointForPosition() const { return _ignoreAnchorPointForPosition; }

    // Colour: the node's own and the one it is drawn with.
    virtual void setColor(const Color3B& color);
    virtual const Color3B& getColor() const { return _realColor; }
    virtual const Color3B& getDisplayedColor() const { return _displayedColor; }
    virtual void setOpacity(uint8_t opacity) { _realOpacity = _displayedOpacity = opacity; }
    virtual uint8_t getOpacity() const { return _realOpacity; }
    virtual uint8_t getDisplayedOpacity() const { return _displayedOpacity; }

    // Hierarchy.
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    virtual Node* getChildByTag(int tag) const;
    virtual Node* getChildByName(const std::string& name) const;
    virtual Vector<Node*>& getChildren() { return _children; }
    virtual const Vector<Node*>& getChildren() const { return _children; }
    virtual int64_t getChildrenCount() const { return _children.size(); }
    virtual void setParent(Node* parent) { _parent = parent; }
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

    // Visits the node's tree in drawing order (children sorted first),
    // skipping invisible nodes, so that each node can queue its render
    // commands with the renderer.
    virtual void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);

    // Lifecycle.
    virtual bool isRunning() const { return _running; }
    virtual void onEnter();
    virtual void onEnterTransitionFinished();
    virtual void onExitTransitionStarted();
    virtual void onExit();
    virtual void cleanup();
    // The root scene of this node's tree, or null.
    virtual Scene* getScene() const;

    virtual void setEventDispatcher(EventDispatcher* dispatcher);
    virtual EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    virtual void resume();
    virtual void pause();

    // Actions, run by the node's action manager with the node as target;
    // an action run while the node is off stage waits, paused, until it
    // enters.
    virtual Action* runAction(Action* action);
    virtual void stopAllActions();
    virtual void stopAction(Action* action);
    virtual void stopActionByTag(int tag);
    virtual void stopAllActionsByTag(int tag);
    virtual void stopActionsByFlags(uint32_t flags);
    virtual Action* getActionByTag(int tag);
    virtual int64_t getNumberOfRunningActions() const;
    virtual uint32_t getNumberOfRunningActionsByTag(int tag) const;
    // The old manager first drops every action of this node.
    virtual void setActionManager(ActionManager* actionManager);
    virtual ActionManager* getActionManager() const { return _actionManager; }

    virtual void setCameraMask(unsigned short mask, bool applyChildren = true);
    unsigned short getCameraMask() const { return _cameraMask; }

    virtual bool init() { return true; }

    // The per-frame update, called by the scheduler for nodes that
    // registered one.
    virtual void update(float) {}

    // The number of nodes currently running.
    static int getAttachedNodeCount() { return attachedNodeCount; }

protected:
    Node();
    ~Node() override;

    // The two-phase creation every node class shares.
    template <typename T>
    static T* createNode()
    {
        T* node = new (std::nothrow) T;
        if (!node) {
            return nullptr;
        }
        if (!node->init()) {
            delete node;
            return nullptr;
        }
        node->autorelease();
        return node;
    }

    void childrenAlloc() { _children.reserve(4); }
    void insertChild(Node* child, int localZOrder);
    void detachChild(Node* child, int64_t index, bool cleanup);
    // Tells a leaving child it is off stage and forgets being its parent.
    void letChildGo(Node* child, bool cleanup);
    void forEachChild(void (Node::*call)());

    bool _running = false;
    bool _transitionFinished = false;

private:
    void addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag);

    static uint32_t globalOrderOfArrival;
    static int attachedNodeCount;

    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    float _scaleZ = 1.0f;
    Vec2 _position;
    float _positionZ = 0.0f;
    float _rotationX = 0.0f;
    float _rotationY = 0.0f;
    float _rotationZ_X = 0.0f;
    float _rotationZ_Y = 0.0f;
    float _skewX = 0.0f;
    float _skewY = 0.0f;
    Vec2 _anchorPoint;
    Size _contentSize;
    // High half: local z-order (signed); low half: order of arrival.
    int64_t _localZOrderAndArrival = 0;
    float _globalZOrder = 0.0f;
    Vector<Node*> _children;
    Node* _parent = nullptr;
    int _tag = -1;
    std::string _name;
    size_t _hashOfName = 0;
    EventDispatcher* _eventDispatcher = nullptr;
    ActionManager* _actionManager = nullptr;
    bool _visible = true;
    bool _ignoreAnchorPointForPosition = false;
    bool _reorderChildDirty = false;
    unsigned short _cameraMask = 1;
    Color3B _realColor{255, 255, 255};
    Color3B _displayedColor{255, 255, 255};
    uint8_t _realOpacity = 255;
    uint8_t _displayedOpacity = 255;
};

} // namespace kite
