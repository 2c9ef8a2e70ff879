#pragma once

#include <string>
#include <unordered_map>

namespace kite {

class Component;
class Node;

// A node's components by name, each retained while filed. Owned by the
// node; notifications reach every component in the map's order, which no
// caller relies on.
class ComponentContainer {
public:
    explicit ComponentContainer(Node* owner);
    ComponentContainer(const ComponentContainer&) = delete;
    ComponentContainer& operator=(const ComponentContainer&) = delete;

    Component* get(const std::string& name) const;
    // False, changing nothing, when a component of that name is filed.
    bool add(Component* component);
    bool remove(const std::string& name);
    // By the component's current name.
    bool remove(Component* component);
    // Also unschedules the owner's per-frame update when anything was filed.
    void removeAll();
    // Each component's update; the owner is kept alive for the pass.
    void visit(float dt);
    void onEnter();
    void onExit();
    bool isEmpty() const { return _components.empty(); }

private:
    std::unordered_map<std::string, Component*> _components;
    Node* _owner;
};

} // namespace kite
