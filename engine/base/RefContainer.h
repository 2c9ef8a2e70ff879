#pragma once

#include "base/Ref.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace kite::detail {

// Retain and release through a pointer to a Ref-derived class. Checked
// here, where the class is complete, rather than where a container of it
// is declared (a node holds a vector of nodes).
template <typename T>
void retainRef(T object)
{
    static_assert(std::is_convertible_v<T, const Ref*>, "engine containers hold pointers to Ref objects");
    object->retain();
}

template <typename T>
void releaseRef(T object)
{
    static_assert(std::is_convertible_v<T, const Ref*>, "engine containers hold pointers to Ref objects");
    object->release();
}

// The object an element of the storage refers to.
template <typename T>
T refOf(T element)
{
    return element;
}
template <typename K, typename V>
V refOf(const std::pair<const K, V>& entry)
{
    return entry.second;
}

// The ownership shared by Vector and Map: one reference per stored element,
// taken again by a copy, handed over by a move and given back on clear and
// destruction. Old elements are released only once the storage is
// consistent again, since a release may run a destructor that looks at it.
template <typename Storage>
class RefContainer {
public:
    void reserve(int64_t capacity)
    {
        if (capacity > 0) {
            _data.reserve(static_cast<size_t>(capacity));
        }
    }
    int64_t size() const { return static_cast<int64_t>(_data.size()); }
    bool empty() const { return _data.empty(); }
    void clear() { releaseAll(std::exchange(_data, Storage())); }

protected:
    RefContainer() = default;
    RefContainer(const RefContainer& other) : _data(other._data) { retainAll(); }
    RefContainer(RefContainer&& other) noexcept : _data(std::exchange(other._data, Storage())) {}
    ~RefContainer() { clear(); }

    RefContainer& operator=(const RefContainer& other)
    {
        if (this != &other) {
            Storage old = std::exchange(_data, other._data);
            retainAll();
            releaseAll(old);
        }
        return *this;
    }
    RefContainer& operator=(RefContainer&& other) noexcept
    {
        if (this != &other) {
            releaseAll(std::exchange(_data, std::exchange(other._data, Storage())));
        }
        return *this;
    }

    static void releaseAll(const Storage& elements)
    {
        for (const auto& element : elements) {
            releaseRef(refOf(element));
        }
    }

    Storage _data;

private:
    void retainAll()
    {
        for (const auto& element : _data) {
            retainRef(refOf(element));
        }
    }
};

} // namespace kite::detail
