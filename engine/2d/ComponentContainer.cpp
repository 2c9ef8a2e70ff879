#include "2d/ComponentContainer.h"

#include "2d/Component.h"
#include "2d/Node.h"

#include <vector>

namespace kite {

namespace {

// Takes a component out of its owner's hands and drops the container's
// reference.
void letGo(Component* component)
{
    component->onRemove();
    component->setOwner(nullptr);
    component->release();
}

} // namespace

ComponentContainer::ComponentContainer(Node* owner) : _owner(owner)
{
    _components.max_load_factor(1.0f);
}

Component* ComponentContainer::get(const std::string& name) const
{
    const auto found = _components.find(name);
    return found == _components.end() ? nullptr : found->second;
}

bool ComponentContainer::add(Component* component)
{
    const std::string name = component->getName();
    if (_components.count(name)) {
        return false;
    }
    _components.emplace(name, component);
    component->retain();
    component->setOwner(_owner);
    component->onAdd();
    return true;
}

bool ComponentContainer::remove(const std::string& name)
{
    const auto found = _components.find(name);
    if (found == _components.end()) {
        return false;
    }
    Component* component = found->second;
    _components.erase(found);
    letGo(component);
    return true;
}

bool ComponentContainer::remove(Component* component)
{
    // Only the component itself: another one filed under its name stays.
    return get(component->getName()) == component && remove(std::string(component->getName()));
}

void ComponentContainer::removeAll()
{
    if (_components.empty()) {
        return;
    }
    // Emptied first, so that a component told of its removal cannot change
    // the map being walked.
    const auto components = std::move(_components);
    _components.clear();
    for (const auto& entry : components) {
        letGo(entry.second);
    }
    _owner->unscheduleUpdate();
}

void ComponentContainer::visit(float dt)
{
    if (_components.empty()) {
        return;
    }
    _owner->retain();
    // A component may add or remove components while it updates.
    std::vector<Component*> components;
    components.reserve(_components.size());
    for (auto& entry : _components) {
        components.push_back(entry.second);
        entry.second->retain();
    }
    for (Component* component : components) {
        if (component->getOwner() == _owner) {
            component->update(dt);
        }
        component->release();
    }
    _owner->release();
}

void ComponentContainer::onEnter()
{
    for (auto& entry : _components) {
        entry.second->onEnter();
    }
}

void ComponentContainer::onExit()
{
    for (auto& entry : _components) {
        entry.second->onExit();
    }
}

} // namespace kite
