/*
 * Defers releases by collecting objects in pools that sit on one shared stack. A pool pushes
 * itself when constructed and pops when destroyed, so the stack follows the pools' lifetimes.
 * Clearing a pool gives back one reference for each entry.
 */
#include "base/AutoreleasePool.h"

#include "base/Ref.h"

#include <algorithm>
#include <new>

namespace kite {

namespace {
constexpr size_t poolReserve = 150;
constexpr size_t stackReserve = 10;
AutoreleasePoolStack* stackInstance = nullptr;
} // namespace

AutoreleasePool::AutoreleasePool() : AutoreleasePool(std::string()) {}

AutoreleasePool::AutoreleasePool(const std::string& name) : _name(name)
{
    _managedObjects.reserve(poolReserve);
    AutoreleasePoolStack::getInstance()->push(this);
}

AutoreleasePool::~AutoreleasePool()
{
    // A pool being destroyed has no next clear: objects that destructors
    // autorelease meanwhile are released here too instead of leaking.
    while (!_managedObjects.empty()) {
        clear();
    }
    // Removes whatever is on top, so this pool has to be the top one by now.
    AutoreleasePoolStack::getInstance()->pop();
}

void AutoreleasePool::addObject(Ref* object)
{
    _managedObjects.push_back(object);
}

void AutoreleasePool::clear()
{
    std::vector<Ref*> releasing;
    // A release can run a destructor that adds to this pool; growing the vector while walking it
    // would invalidate the loop.
    releasing.swap(_managedObjects);
    for (Ref* object : releasing) {
        object->release();
    }
}

bool AutoreleasePool::contains(Ref* object) const
{
    return std::find(_managedObjects.begin(), _managedObjects.end(), object) != _managedObjects.end();
}

AutoreleasePoolStack::AutoreleasePoolStack()
{
    _pools.reserve(stackReserve);
}

AutoreleasePoolStack* AutoreleasePoolStack::getInstance()
{
    if (stackInstance == nullptr) {
        stackInstance = new (std::nothrow) AutoreleasePoolStack();
        // The pool's constructor finds the stack already stored and pushes
        // itself; the stack deletes it in destroyInstance.
        new AutoreleasePool("kite autorelease pool");
    }
    return stackInstance;
}

void AutoreleasePoolStack::destroyInstance()
{
    if (stackInstance == nullptr) {
        return;
    }
    while (!stackInstance->_pools.empty()) {
        // The pool's destructor pops its own entry, which is what lets this loop end.
        // stackInstance must stay set meanwhile, because that destructor calls getInstance and
        // would otherwise build a new stack.
        delete stackInstance->_pools.back();
    }
    delete stackInstance;
    stackInstance = nullptr;
}

AutoreleasePool* AutoreleasePoolStack::getCurrentPool() const
{
    // Needs at least one pool, as back() on an empty vector is undefined.
    return _pools.back();
}

bool AutoreleasePoolStack::containsObject(Ref* object) const
{
    return std::any_of(_pools.begin(), _pools.end(),
                       [object](const AutoreleasePool* pool) { return pool->contains(object); });
}

void AutoreleasePoolStack::push(AutoreleasePool* pool)
{
    _pools.push_back(pool);
}

void AutoreleasePoolStack::pop()
{
    _pools.pop_back();
}

} // namespace kite
