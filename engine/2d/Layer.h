#pragma once

#include "2d/Node.h"
#include "base/EventKeyboard.h"
#include "base/EventTouch.h"

#include <vector>

namespace kite {

class Event;
class Touch;
struct Acceleration;

// What a layer's input callbacks hand an installed script engine.
struct TouchScriptData {
    EventTouch::EventCode actionType;
    void* nativeObject;
    Touch* touch;
    Event* event;
};

struct TouchesScriptData {
    EventTouch::EventCode actionType;
    void* nativeObject;
    const std::vector<Touch*>& touches;
    Event* event;
};

struct KeypadScriptData {
    EventKeyboard::KeyCode actionType;
    void* nativeObject;
};

struct AccelerationScriptData {
    void* nativeObject;
    Acceleration* acc;
};

// The base of every view, menu and dialog: a node that covers the window,
// placed by its lower-left corner, with the input callbacks that subclasses
// bind to the listeners they register with the event dispatcher. Without a
// script engine the callbacks do nothing and onTouchBegan accepts.
class Layer : public Node {
public:
    static Layer* create();

    // Covers the window: the content size becomes the director's window size.
    bool init() override;
    std::string getDescription() const override;

    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    virtual void onTouchesBegan(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesMoved(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesEnded(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesCancelled(const std::vector<Touch*>& touches, Event* event);
    virtual void onAcceleration(Acceleration* acc, Event* event);
    virtual void onKeyPressed(EventKeyboard::KeyCode keyCode, Event* event);
    virtual void onKeyReleased(EventKeyboard::KeyCode keyCode, Event* event);

protected:
    friend class Node;

    Layer();
    ~Layer() override = default;

    // Hand a touch event to a script engine of the first kind; its answer,
    // or 0 when there is none.
    int executeScriptTouchHandler(EventTouch::EventCode phase, Touch* touch, Event* event);
    int executeScriptTouchesHandler(EventTouch::EventCode phase, const std::vector<Touch*>& touches, Event* event);
};

} // namespace kite
