#pragma once

#include "base/RefContainer.h"
#include "console/Log.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kite {

// A hash map from keys (std::string or int) to Ref objects that holds one
// reference to each stored value: inserting retains, erasing, replacing and
// destruction release, copying retains every value again. Look-ups give no
// new reference. V is a pointer to a Ref-derived class; null values are
// refused.
template <typename K, typename V>
class Map : public detail::RefContainer<std::unordered_map<K, V>> {
    using Base = detail::RefContainer<std::unordered_map<K, V>>;
    using Base::_data;

public:
    using Base::clear;
    using iterator = typename std::unordered_map<K, V>::iterator;
    using const_iterator = typename std::unordered_map<K, V>::const_iterator;

    Map() = default;
    explicit Map(int64_t capacity) { this->reserve(capacity); }
    Map(const Map&) = default;
    Map(Map&&) noexcept = default;
    Map& operator=(const Map&) = default;
    Map& operator=(Map&&) noexcept = default;

    iterator begin() { return _data.begin(); }
    const_iterator begin() const { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator end() const { return _data.end(); }

    std::vector<K> keys() const
    {
        std::vector<K> out;
        out.reserve(_data.size());
        for (const auto& entry : _data) {
            out.push_back(entry.first);
        }
        return out;
    }
    // Every key under which object is stored.
    std::vector<K> keys(V object) const
    {
        std::vector<K> out;
        for (const auto& entry : _data) {
            if (entry.second == object) {
                out.push_back(entry.first);
            }
        }
        return out;
    }

    // The value under key, or null.
    V at(const K& key) const
    {
        auto found = _data.find(key);
        return found == _data.end() ? nullptr : found->second;
    }
    iterator find(const K& key) { return _data.find(key); }
    const_iterator find(const K& key) const { return _data.find(key); }

    // Retains object first, so re-inserting the value already stored under
    // key is safe; the previous value under key is then released. An entry
    // already there keeps its key, which may be the very string key refers to.
    void insert(const K& key, V object)
    {
        if (object == nullptr) {
            log("Map::insert: a null object is not stored");
            return;
        }
        detail::retainRef(object);
        auto found = _data.find(key);
        if (found == _data.end()) {
            _data.emplace(key, object);
            return;
        }
        detail::releaseRef(std::exchange(found->second, object));
    }

    iterator erase(const_iterator position)
    {
        V object = position->second;
        iterator next = _data.erase(position);
        detail::releaseRef(object);
        return next;
    }
    // The number of entries removed (0 or 1).
    size_t erase(const K& key)
    {
        auto found = _data.find(key);
        if (found == _data.end()) {
            return 0;
        }
        erase(const_iterator(found));
        return 1;
    }
    void erase(const std::vector<K>& keys)
    {
        for (const K& key : keys) {
            erase(key);
        }
    }
};

} // namespace kite
