#pragma once

// The layout and scroll tests' stage: the recording device, the director
// over a windowless 960 x 600 view running a scene, its renderer, and a
// node that notes the render state at its place in the draw order.

#include "../base/EventStage.h"
#include "../renderer/TestDevice.h"

#include "2d/Node.h"
#include "base/EventTouch.h"
#include "base/Touch.h"
#include "renderer/CallbackCommand.h"
#include "renderer/Renderer.h"
#include "ui/Widget.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace kite::test {

using Notes = std::vector<std::string>;

// "<name> stencil <on|off> ref <r> read <m>; scissor <off|x y w h>"
class NoteNode : public Node {
public:
    static NoteNode* create(const std::string& name, Notes* notes)
    {
        auto* node = Node::createNode<NoteNode>();
        node->_noteName = name;
        node->_notes = notes;
        return node;
    }

    void draw(Renderer* renderer, const Mat4&, uint32_t) override
    {
        _command.init(getGlobalZOrder());
        _command.func = [this, renderer] {
            std::ostringstream line;
            line << _noteName << " stencil " << (renderer->getStencilTest() ? "on" : "off") << " ref "
                 << renderer->getStencilReferenceValue() << " read " << renderer->getStencilReadMask() << "; scissor ";
            if (renderer->getScissorTest()) {
                const Rect& r = renderer->getScissorRect();
                line << r.origin.x << " " << r.origin.y << " " << r.size.width << " " << r.size.height;
            } else {
                line << "off";
            }
            _notes->push_back(line.str());
        };
        renderer->addCommand(&_command);
    }

private:
    std::string _noteName;
    Notes* _notes = nullptr;
    CallbackCommand _command;
};

// A widget with a content size of its own, for layouts to place.
inline ui::Widget* sizedWidget(Size size, Vec2 anchor = Vec2::ZERO)
{
    ui::Widget* widget = ui::Widget::create();
    widget->ignoreContentAdaptWithSize(false);
    widget->setContentSize(size);
    widget->setAnchorPoint(anchor);
    return widget;
}

class UiStage : public ::testing::Test {
protected:
    UiStage() : renderer(Director::getInstance()->getRenderer()), touch(new Touch) {}
    // The views leave the scene while their director lives (a layout's
    // render group gives its queue back to the director's renderer) and
    // while the test's listeners, which their exit may call, still exist.
    void TearDown() override
    {
        stage.scene->removeAllChildren();
        stage.pool.clear();
    }
    ~UiStage() override { touch->release(); }

    // One touch phase at the GL point (x, y), through the dispatcher.
    void send(EventTouch::EventCode code, float x, float y)
    {
        touch->setTouchInfo(0, x, EventStage::kViewHeight - y);
        EventTouch event;
        event.setEventCode(code);
        event.setTouches({touch});
        stage.dispatcher->dispatchEvent(&event);
    }
    void began(float x, float y) { send(EventTouch::EventCode::BEGAN, x, y); }
    void moved(float x, float y) { send(EventTouch::EventCode::MOVED, x, y); }
    void ended(float x, float y) { send(EventTouch::EventCode::ENDED, x, y); }

    // Visits node as the scene's child would be and draws the frame.
    void drawFrame(Node* node)
    {
        node->visit(renderer, Mat4::IDENTITY, Node::TRANSFORM_DIRTY_FLAG);
        renderer->render();
    }

    InstalledTestDevice gpu;
    EventStage stage;
    Renderer* renderer;
    Touch* touch;
    Notes notes;
};

} // namespace kite::test
