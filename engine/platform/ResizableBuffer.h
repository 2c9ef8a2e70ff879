#pragma once

#include "base/Data.h"

#include <cstdlib>
#include <string>

namespace kite {

// Where a whole-file read puts its bytes: sized once, then filled in place.
class ResizableBuffer {
public:
    virtual ~ResizableBuffer() = default;
    // False when the buffer cannot take that size; it is then unchanged.
    virtual bool resize(size_t size) = 0;
    // The first byte, or null when empty.
    virtual void* buffer() const = 0;
};

template <typename T>
class ResizableBufferAdapter;

template <>
class ResizableBufferAdapter<std::string> : public ResizableBuffer {
public:
    explicit ResizableBufferAdapter(std::string* string) : _string(string) {}
    bool resize(size_t size) override
    {
        _string->resize(size);
        return true;
    }
    void* buffer() const override { return _string->empty() ? nullptr : _string->data(); }

private:
    std::string* _string;
};

template <>
class ResizableBufferAdapter<Data> : public ResizableBuffer {
public:
    explicit ResizableBufferAdapter(Data* data) : _data(data) {}
    bool resize(size_t size) override
    {
        if (static_cast<int64_t>(size) == _data->getSize()) {
            return true;
        }
        int64_t oldSize = 0;
        unsigned char* old = _data->takeBytes(&oldSize);
        auto* grown = static_cast<unsigned char*>(std::realloc(old, size == 0 ? 1 : size));
        if (grown == nullptr) {
            _data->adoptBytes(old, oldSize);
            return false;
        }
        _data->adoptBytes(grown, static_cast<int64_t>(size));
        return true;
    }
    void* buffer() const override { return _data->getBytes(); }

private:
    Data* _data;
};

} // namespace kite
