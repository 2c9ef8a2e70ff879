#pragma once

#include "base/Ref.h"

#include <string>

namespace kite {

class Node;

// A named piece of behaviour attached to a node: told when its owner enters
// and leaves the running scene, and updated every frame while the owner is
// scheduled. Name it before adding it; its owner's container files it under
// that name.
class Component : public Ref {
public:
    static Component* create();

    virtual bool init() { return true; }
    // Stored only; derived components may consult it.
    virtual void setEnabled(bool enabled) { _enabled = enabled; }
    virtual void setName(const std::string& name) { _name = name; }
    virtual void setOwner(Node* owner) { _owner = owner; }
    virtual void update(float) {}
    virtual bool serialize(void*) { return true; }
    virtual void onEnter() {}
    virtual void onExit() {}
    virtual void onAdd() {}
    virtual void onRemove() {}

    Node* getOwner() const { return _owner; }
    const std::string& getName() const { return _name; }
    bool isEnabled() const { return _enabled; }

protected:
    Component() = default;
    ~Component() override = default;

private:
    Node* _owner = nullptr;
    std::string _name;
    bool _enabled = true;
};

} // namespace kite
