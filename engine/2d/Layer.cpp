/*
 * Implements a window-sized node whose default input callbacks forward to a script engine. The
 * touch callbacks pass through executeScriptTouchHandler or executeScriptTouchesHandler, which
 * answer 0 unless the engine is of kind 1; acceleration and key release go to either kind. Each of
 * these paths packs its arguments in a struct on the stack and ends in sendToScript, which needs
 * an installed engine.
 */
#include "2d/Layer.h"

#include "base/Director.h"
#include "base/ScriptSupport.h"
#include "base/StringUtils.h"

namespace kite {

namespace {

// The installed script engine's kind: 0 none, 1 or 2 its two kinds.
int scriptKind()
{
    ScriptEngine* engine = ScriptEngineManager::installedEngine();
    return engine ? engine->getScriptKind() : 0;
}

// Uses the installed engine without a null test, so callers first make sure that scriptKind() is
// not 0. The data points into the caller's frame and is good only until the caller returns.
int sendToScript(int kind, void* data)
{
    ScriptEvent event{kind, data};
    return ScriptEngineManager::installedEngine()->dispatchEvent(&event);
}

} // namespace

Layer::Layer()
{
    // The anchor is the middle, but the position places the lower-left corner, so a layer at (0,
    // 0) fills the window from its corner.
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Layer* Layer::create()
{
    return createNode<Layer>();
}

bool Layer::init()
{
    setContentSize(Director::getInstance()->getWindowSize());
    return true;
}

std::string Layer::getDescription() const
{
    return StringUtils::format("<Layer | Tag = %d>", getTag());
}

int Layer::executeScriptTouchHandler(EventTouch::EventCode phase, Touch* touch, Event* event)
{
    if (scriptKind() != 1) {
        return 0;
    }
    TouchScriptData data{phase, this, touch, event};
    return sendToScript(kScriptEventTouch, &data);
}

int Layer::executeScriptTouchesHandler(EventTouch::EventCode phase, const std::vector<Touch*>& touches, Event* event)
{
    if (scriptKind() != 1) {
        return 0;
    }
    TouchesScriptData data{phase, this, touches, event};
    return sendToScript(kScriptEventTouches, &data);
}

// Tests the kind itself because the handler's 0 has two meanings: the script refused the touch, or
// there was no engine of kind 1 to ask. In the second case, an engine of kind 2 included, the
// touch is accepted.
bool Layer::onTouchBegan(Touch* touch, Event* event)
{
    if (scriptKind() == 1) {
        return executeScriptTouchHandler(EventTouch::EventCode::BEGAN, touch, event) != 0;
    }
    return true;
}

void Layer::onTouchMoved(Touch* touch, Event* event)
{
    executeScriptTouchHandler(EventTouch::EventCode::MOVED, touch, event);
}

void Layer::onTouchEnded(Touch* touch, Event* event)
{
    executeScriptTouchHandler(EventTouch::EventCode::ENDED, touch, event);
}

void Layer::onTouchCancelled(Touch* touch, Event* event)
{
    executeScriptTouchHandler(EventTouch::EventCode::CANCELLED, touch, event);
}

void Layer::onTouchesBegan(const std::vector<Touch*>& touches, Event* event)
{
    executeScriptTouchesHandler(EventTouch::EventCode::BEGAN, touches, event);
}

void Layer::onTouchesMoved(const std::vector<Touch*>& touches, Event* event)
{
    executeScriptTouchesHandler(EventTouch::EventCode::MOVED, touches, event);
}

void Layer::onTouchesEnded(const std::vector<Touch*>& touches, Event* event)
{
    executeScriptTouchesHandler(EventTouch::EventCode::ENDED, touches, event);
}

void Layer::onTouchesCancelled(const std::vector<Touch*>& touches, Event* event)
{
    executeScriptTouchesHandler(EventTouch::EventCode::CANCELLED, touches, event);
}

void Layer::onAcceleration(Acceleration* acc, Event*)
{
    if (scriptKind() != 0) {
        AccelerationScriptData data{this, acc};
        sendToScript(kScriptEventAccelerometer, &data);
    }
}

void Layer::onKeyPressed(EventKeyboard::KeyCode, Event*) {}

void Layer::onKeyReleased(EventKeyboard::KeyCode keyCode, Event*)
{
    if (scriptKind() != 0) {
        KeypadScriptData data{keyCode, this};
        sendToScript(kScriptEventKeypad, &data);
    }
}

} // namespace kite
