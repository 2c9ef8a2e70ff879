/*
 * Watches touches on one node and calls a handler with a url when a touch both starts and ends on
 * it. The constructor registers a touch listener bound to the node, and its three callbacks
 * forward to the methods below. They share a set of touch ids: began fills it, ended checks and
 * clears it, cancelled only clears it.
 */
#include "ui/RichTextLinkListener.h"

#include "2d/Node.h"
#include "base/Director.h"
#include "base/EventDispatcher.h"
#include "base/EventListenerTouch.h"
#include "base/Touch.h"

#include <new>

namespace kite::ui {

const std::string ListenerComponent::COMPONENT_NAME("kite_ui_UIRichText_ListenerComponent");

ListenerComponent* ListenerComponent::create(Node* parent, const std::string& url, const Handler& handler)
{
    struct Made : ListenerComponent {
        using ListenerComponent::ListenerComponent;
    };
    // A failed allocation gives null here rather than an exception, and that null is returned to
    // the caller.
    auto* component = new (std::nothrow) Made(parent, url, handler);
    if (component) {
        component->autorelease();
    }
    return component;
}

ListenerComponent::ListenerComponent(Node* parent, const std::string& url, const Handler& handler)
    : _parent(parent), _url(url), _handler(handler)
{
    setName(COMPONENT_NAME);
    _touchListener = EventListenerTouchAllAtOnce::create();
    _touchListener->onTouchesBegan = [this](const std::vector<Touch*>& touches, Event* event) {
        onTouchesBegan(touches, event);
    };
    _touchListener->onTouchesEnded = [this](const std::vector<Touch*>& touches, Event* event) {
        onTouchesEnded(touches, event);
    };
    _touchListener->onTouchesCancelled = [this](const std::vector<Touch*>& touches, Event* event) {
        onTouchesCancelled(touches, event);
    };
    Director::getInstance()->getEventDispatcher()->addEventListenerForNode(_touchListener, _parent);
    // The destructor still needs this pointer to unregister, so the component holds its own
    // reference.
    _touchListener->retain();
}

ListenerComponent::~ListenerComponent()
{
    // Unregister first: the callbacks capture a raw this, which must not be called once the
    // component is gone.
    Director::getInstance()->getEventDispatcher()->removeEventListener(_touchListener);
    _touchListener->release();
}

bool ListenerComponent::isInside(Touch* touch) const
{
    const Size& size = _parent->getContentSize();
    return Rect(0.0f, 0.0f, size.width, size.height).containsPoint(_parent->convertTouchToNodeSpace(touch));
}

void ListenerComponent::onTouchesBegan(const std::vector<Touch*>& touches, Event*)
{
    for (Touch* touch : touches) {
        if (isInside(touch)) {
            _touchesBeganInside.insert(touch->getID());
        } else {
            // Ids can be reused, so a touch starting outside also clears any entry left under its
            // id.
            _touchesBeganInside.erase(touch->getID());
        }
    }
}

void ListenerComponent::onTouchesEnded(const std::vector<Touch*>& touches, Event*)
{
    // The handler may drop the last references to the node and to this
    // component; both stay until the loop is over.
    Node* parent = _parent;
    parent->retain();
    retain();
    for (Touch* touch : touches) {
        // Erasing reads and clears in one step, so a touch leaves the set even when it ends
        // outside.
        const bool began = _touchesBeganInside.erase(touch->getID()) > 0;
        if (began && isInside(touch) && _handler) {
            Handler handler = _handler;
            handler(_url);
        }
    }
    release();
    parent->release();
}

void ListenerComponent::onTouchesCancelled(const std::vector<Touch*>& touches, Event*)
{
    for (Touch* touch : touches) {
        _touchesBeganInside.erase(touch->getID());
    }
}

} // namespace kite::ui
