#pragma once

#include <string>
#include <vector>

namespace kite {

class Ref;

// Holds references given up through Ref::autorelease until clear() hands
// them back. Constructing a pool makes it the current one; destroying it
// clears it and makes the previous pool current again, so pools must be
// destroyed in the reverse order of their creation. Destruction keeps
// clearing until the pool is empty, so nothing autoreleased by the
// destructors it runs is left behind.
class AutoreleasePool {
public:
    AutoreleasePool();
    explicit AutoreleasePool(const std::string& name);
    ~AutoreleasePool();
    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

    // No check for duplicates or null: each entry is released once per entry.
    void addObject(Ref* object);
    // Releases every entry once, in the order added. Objects autoreleased
    // while this runs land in a fresh list and wait for the next clear.
    void clear();
    bool contains(Ref* object) const;
    void dump() {}

    const std::string& getName() const { return _name; }

private:
    std::vector<Ref*> _managedObjects;
    std::string _name;
};

// The process-wide stack of pools; the last pool is the current one. The
// bottom pool, "kite autorelease pool", is made with the stack on first use.
class AutoreleasePoolStack {
public:
    static AutoreleasePoolStack* getInstance();
    // Deletes every pool from the top down (their objects get their final
    // releases) and frees the stack; the next use builds a new one.
    static void destroyInstance();

    AutoreleasePool* getCurrentPool() const;
    bool containsObject(Ref* object) const;
    bool empty() const { return _pools.empty(); }

    void push(AutoreleasePool* pool);
    // Removes the top entry without deleting it.
    void pop();

private:
    AutoreleasePoolStack();

    std::vector<AutoreleasePool*> _pools;
};

} // namespace kite
