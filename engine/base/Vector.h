#pragma once

#include "base/RefContainer.h"
#include "console/Log.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace kite {

// An ordered container of Ref objects that holds one reference to each
// element it lists: adding retains, removing releases, copying retains every
// element again, destruction releases all. T is a pointer to a Ref-derived
// class; null elements are refused.
template <typename T>
class Vector : public detail::RefContainer<std::vector<T>> {
    using Base = detail::RefContainer<std::vector<T>>;
    using Base::_data;
    using Base::releaseAll;

public:
    using Base::clear;
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;
    using reverse_iterator = typename std::vector<T>::reverse_iterator;
    using const_reverse_iterator = typename std::vector<T>::const_reverse_iterator;

    Vector() = default;
    explicit Vector(int64_t capacity) { this->reserve(capacity); }
    Vector(std::initializer_list<T> list)
    {
        this->reserve(static_cast<int64_t>(list.size()));
        for (T object : list) {
            pushBack(object);
        }
    }
    Vector(const Vector&) = default;
    Vector(Vector&&) noexcept = default;
    Vector& operator=(const Vector&) = default;
    Vector& operator=(Vector&&) noexcept = default;

    iterator begin() { return _data.begin(); }
    const_iterator begin() const { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator end() const { return _data.end(); }
    reverse_iterator rbegin() { return _data.rbegin(); }
    const_reverse_iterator rbegin() const { return _data.rbegin(); }
    reverse_iterator rend() { return _data.rend(); }
    const_reverse_iterator rend() const { return _data.rend(); }

    int64_t capacity() const { return static_cast<int64_t>(_data.capacity()); }

    // The index of the first occurrence, or -1.
    int64_t getIndex(T object) const
    {
        auto found = std::find(_data.begin(), _data.end(), object);
        return found == _data.end() ? -1 : static_cast<int64_t>(found - _data.begin());
    }
    iterator find(T object) { return std::find(_data.begin(), _data.end(), object); }
    const_iterator find(T object) const { return std::find(_data.begin(), _data.end(), object); }
    bool contains(T object) const { return getIndex(object) != -1; }
    // Same elements in the same order.
    bool equals(const Vector& other) const { return _data == other._data; }

    // Element access gives no new reference. The index must be in range.
    T at(int64_t index) const { return _data[static_cast<size_t>(index)]; }
    T front() const { return _data.front(); }
    T back() const { return _data.back(); }

    void pushBack(T object)
    {
        if (refuseNull(object, "pushBack")) {
            return;
        }
        detail::retainRef(object);
        _data.push_back(object);
    }
    void pushBack(const Vector& other)
    {
        // A copy first, so that appending a vector to itself is safe.
        std::vector<T> added = other._data;
        for (T object : added) {
            pushBack(object);
        }
    }
    // index may equal size() to append.
    void insert(int64_t index, T object)
    {
        if (refuseNull(object, "insert")) {
            return;
        }
        detail::retainRef(object);
        _data.insert(_data.begin() + index, object);
    }
    void popBack()
    {
        if (_data.empty()) {
            return;
        }
        T last = _data.back();
        _data.pop_back();
        detail::releaseRef(last);
    }
    // Removes the first occurrence, or every occurrence when removeAll.
    void eraseObject(T object, bool removeAll = false)
    {
        if (removeAll) {
            auto kept = std::remove(_data.begin(), _data.end(), object);
            auto removed = static_cast<int64_t>(_data.end() - kept);
            _data.erase(kept, _data.end());
            for (int64_t i = 0; i < removed; ++i) {
                detail::releaseRef(object);
            }
        } else if (auto found = find(object); found != _data.end()) {
            erase(found);
        }
    }
    iterator erase(iterator position)
    {
        T object = *position;
        iterator next = _data.erase(position);
        detail::releaseRef(object);
        return next;
    }
    iterator erase(iterator first, iterator last)
    {
        std::vector<T> removed(first, last);
        iterator next = _data.erase(first, last);
        releaseAll(removed);
        return next;
    }
    iterator erase(int64_t index) { return erase(_data.begin() + index); }
    void swap(T object1, T object2)
    {
        int64_t index1 = getIndex(object1);
        int64_t index2 = getIndex(object2);
        if (index1 != -1 && index2 != -1) {
            swap(index1, index2);
        }
    }
    void swap(int64_t index1, int64_t index2)
    {
        std::swap(_data[static_cast<size_t>(index1)], _data[static_cast<size_t>(index2)]);
    }
    // Puts object at index in place of the element there, which is released.
    void replace(int64_t index, T object)
    {
        if (refuseNull(object, "replace")) {
            return;
        }
        detail::retainRef(object);
        T old = std::exchange(_data[static_cast<size_t>(index)], object);
        detail::releaseRef(old);
    }
    void reverse() { std::reverse(_data.begin(), _data.end()); }
    void shrinkToFit() { _data.shrink_to_fit(); }

private:
    static bool refuseNull(T object, const char* operation)
    {
        if (object == nullptr) {
            log("Vector::%s: a null object is not stored", operation);
            return true;
        }
        return false;
    }
};

} // namespace kite
