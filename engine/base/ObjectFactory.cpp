/*
 * Maps class names to creator functions and builds objects on request. Constructing a TypeEntry
 * with a creator registers it in a singleton made on first use, and createByName later finds the
 * entry and calls its creator. Destroying the singleton discards the registrations, so the next
 * getInstance starts with an empty map.
 */
#include "base/ObjectFactory.h"

#include <new>

namespace kite {

namespace {
ObjectFactory* factoryInstance = nullptr;
}

namespace {
void registerEntry(const ObjectFactory::TypeEntry& entry)
{
    if (ObjectFactory* factory = ObjectFactory::getInstance()) {
        factory->addType(entry);
    }
}
} // namespace

ObjectFactory::TypeEntry::TypeEntry(const std::string& name, Instance creator) : className(name), instance(creator)
{
    // The map's copy is made by the defaulted copy constructor, which does not register, so this
    // cannot recurse.
    registerEntry(*this);
}

ObjectFactory::TypeEntry::TypeEntry(const std::string& name, InstanceFunc creator)
    : className(name), instanceFunc(std::move(creator))
{
    registerEntry(*this);
}

ObjectFactory::TypeEntry::~TypeEntry()
{
    className.clear();
    instance = nullptr;
    instanceFunc = nullptr;
}

ObjectFactory* ObjectFactory::getInstance()
{
    if (!factoryInstance) {
        factoryInstance = new (std::nothrow) ObjectFactory;
    }
    return factoryInstance;
}

void ObjectFactory::destroyInstance()
{
    delete factoryInstance;
    factoryInstance = nullptr;
}

void ObjectFactory::addType(const TypeEntry& entry)
{
    _typeMap.emplace(entry.className, entry);
}

Ref* ObjectFactory::createByName(const std::string& name)
{
    auto found = _typeMap.find(name);
    if (found == _typeMap.end()) {
        return nullptr;
    }
    // Working on a copy keeps the creator valid while it runs, even if it destroys the factory.
    const TypeEntry entry = found->second;
    if (entry.instance) {
        return entry.instance();
    }
    if (entry.instanceFunc) {
        return entry.instanceFunc();
    }
    return nullptr;
}

} // namespace kite
