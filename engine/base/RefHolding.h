#pragma once

#include <utility>

namespace kite {

// How fields and tables hold reference-counted objects.

// Stores object in field, retaining it before the old one is released, so
// that assigning what the field already holds is safe; the same object
// changes nothing.
template <typename T>
void assignRetained(T*& field, T* object)
{
    if (object == field) {
        return;
    }
    if (object) {
        object->retain();
    }
    if (field) {
        field->release();
    }
    field = object;
}

// Gives up the field's reference, if any, and clears the field.
template <typename T>
void releaseAndClear(T*& field)
{
    if (field) {
        field->release();
        field = nullptr;
    }
}

// The object the table (a map of Ref pointers) holds under key; else the
// one make() returns, stored under key with the reference make gave it.
// Null, and nothing stored, when make gives null.
template <typename Table, typename Key, typename Make>
typename Table::mapped_type findOrAdd(Table& table, Key&& key, Make make)
{
    if (auto found = table.find(key); found != table.end()) {
        return found->second;
    }
    typename Table::mapped_type object = make();
    if (object) {
        table.emplace(std::forward<Key>(key), object);
    }
    return object;
}

// Hands a fresh object to the current autorelease pool; null (a failed
// allocation) passes through.
template <typename T>
T* autoreleased(T* object)
{
    if (object) {
        object->autorelease();
    }
    return object;
}

// Releases and forgets every entry that only the table (a map of Ref
// pointers) still holds.
template <typename Table>
void releaseUnused(Table& table)
{
    for (auto it = table.begin(); it != table.end();) {
        if (it->second->getReferenceCount() == 1) {
            it->second->release();
            it = table.erase(it);
        } else {
            ++it;
        }
    }
}

// Releases every entry of the table (a map of Ref pointers) and empties it.
template <typename Table>
void releaseAll(Table& table)
{
    for (auto& entry : table) {
        entry.second->release();
    }
    table.clear();
}

} // namespace kite
