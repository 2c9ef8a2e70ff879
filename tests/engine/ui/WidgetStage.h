#pragma once

// The widgets' tests on a running scene: the director's dispatcher over a
// windowless 960 x 600 view, touches sent through it (so the scene's
// default camera is the visiting camera while they are offered), and a
// widget that records its looks and its touch and click callbacks. Sprites
// draw on the recording test device.

#include "../base/EventStage.h"
#include "../renderer/TestDevice.h"

#include "base/EventListenerTouch.h"
#include "base/EventTouch.h"
#include "base/Touch.h"
#include "ui/Widget.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kite::test {

using Heard = std::vector<std::string>;

// Records which look it was asked to show and whether a clipping container
// is simulated.
class LookWidget : public ui::Widget {
public:
    static LookWidget* create(Heard* looks)
    {
        auto* widget = new LookWidget;
        widget->_looks = looks;
        widget->init();
        widget->autorelease();
        return widget;
    }

    bool isClippingParent() const override { return clips; }
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override
    {
        if (intercepted) {
            intercepted->push_back(getName() + ":" + std::to_string(static_cast<int>(event)) + ":" + sender->getName());
        }
        Widget::interceptTouchEvent(event, sender, touch);
    }

    bool clips = false;
    Heard* intercepted = nullptr;

protected:
    void showNormalLook() override { note("normal"); }
    void showPressedLook() override { note("pressed"); }
    void showDisabledLook() override { note("disabled"); }

private:
    void note(const char* look)
    {
        if (_looks) {
            _looks->push_back(look);
        }
    }
    Heard* _looks = nullptr;
};

class WidgetStage : public ::testing::Test {
protected:
    WidgetStage() { touchPoint = new Touch; }
    ~WidgetStage() override { touchPoint->release(); }

    // A touch-enabled widget of size (w, h) centred at the GL point (x, y),
    // on the scene or on parent, named name.
    LookWidget* widgetAt(const std::string& name, float x, float y, float w, float h, Node* parent = nullptr)
    {
        LookWidget* widget = LookWidget::create(&looks);
        widget->setName(name);
        widget->ignoreContentAdaptWithSize(false);
        widget->setContentSize(Size(w, h));
        widget->setPosition(Vec2(x, y));
        widget->setTouchEnabled(true);
        widget->addTouchEventListener([this](Ref* sender, ui::Widget::TouchEventType type) {
            static const char* const names[] = {"began", "moved", "ended", "canceled"};
            heard.push_back(static_cast<Node*>(sender)->getName() + ":" + names[static_cast<int>(type)]);
        });
        widget->addClickEventListener(
            [this](Ref* sender) { heard.push_back(static_cast<Node*>(sender)->getName() + ":click"); });
        (parent ? parent : stage.scene)->addChild(widget);
        return widget;
    }

    // A listener behind every widget that claims what reaches it.
    void listenerBehind()
    {
        Node* node = Node::create();
        stage.scene->addChild(node, -100);
        auto* listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [this](Touch*, Event*) {
            heard.push_back("behind:began");
            return true;
        };
        stage.dispatcher->addEventListenerForNode(listener, node);
    }

    // One phase at the GL point (x, y).
    void send(EventTouch::EventCode code, float x, float y)
    {
        touchPoint->setTouchInfo(0, x, EventStage::kViewHeight - y);
        EventTouch event;
        event.setEventCode(code);
        event.setTouches({touchPoint});
        stage.dispatcher->dispatchEvent(&event);
    }
    void began(float x, float y) { send(EventTouch::EventCode::BEGAN, x, y); }
    void moved(float x, float y) { send(EventTouch::EventCode::MOVED, x, y); }
    void ended(float x, float y) { send(EventTouch::EventCode::ENDED, x, y); }
    void cancelled(float x, float y) { send(EventTouch::EventCode::CANCELLED, x, y); }

    Heard takeHeard() { return std::exchange(heard, {}); }
    Heard takeLooks() { return std::exchange(looks, {}); }

    // First in, last out: the director's caches go while it is installed.
    InstalledTestDevice gpu;
    EventStage stage;
    Touch* touchPoint = nullptr;
    Heard heard;
    Heard looks;
};

} // namespace kite::test
