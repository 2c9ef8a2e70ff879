#pragma once

#include "2d/Component.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace kite {

class Event;
class EventListenerTouchAllAtOnce;
class Node;
class Touch;

namespace ui {

// Makes one renderer of a rich text a link: a touch that began and ended
// inside the node's content rectangle (edges included) calls the handler
// with the url. A touch that only ends there, say the end of a drag from
// elsewhere, opens nothing. The component listens on its own and never
// stops the touch from reaching other listeners.
class ListenerComponent : public Component {
public:
    static const std::string COMPONENT_NAME;

    using Handler = std::function<void(const std::string& url)>;

    // Add the result to the same node with Node::addComponent.
    static ListenerComponent* create(Node* parent, const std::string& url, const Handler& handler);

    void onTouchesBegan(const std::vector<Touch*>& touches, Event* event);
    void onTouchesEnded(const std::vector<Touch*>& touches, Event* event);
    void onTouchesCancelled(const std::vector<Touch*>& touches, Event* event);

    const std::string& getUrl() const { return _url; }

protected:
    ListenerComponent(Node* parent, const std::string& url, const Handler& handler);
    ~ListenerComponent() override;

private:
    bool isInside(Touch* touch) const;

    Node* _parent;
    std::string _url;
    Handler _handler;
    EventListenerTouchAllAtOnce* _touchListener = nullptr;
    // Ids of the touches that began inside and have not ended.
    std::set<int> _touchesBeganInside;
};

} // namespace ui
} // namespace kite
